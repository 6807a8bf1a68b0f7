#!/usr/bin/env python3
"""The site of -s in a real browser: headless Chromium through Selenium.

Opens index.html from the disk, types a word into the filter, follows it
to its entry, follows a place to its file's page and checks that the line
shown there is the place's line; with -t, follows a use to its
definition; over a tree of hostile names and texts, loads every page and
checks that no script ran (no alert, no console error) and that every
link leads to a page of the site and an id in it.

Usage: site_browser_test.py KOVRA [--screenshot PNG]
Exits 77 (skipped) where Chromium, its driver or Selenium is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse


def reexec_with_selenium():
    """Debian's python3-selenium is for Debian's python3: use that one."""
    try:
        import selenium  # noqa: F401
        return
    except ImportError:
        pass
    system = "/usr/bin/python3"
    if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
        os.execv(system, [system] + sys.argv)
    print("SKIPPED: no python3-selenium")
    sys.exit(77)


reexec_with_selenium()

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import NoAlertPresentException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402

CHROMIUM = shutil.which("chromium")
DRIVER = shutil.which("chromedriver")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run_kovra(kovra, folder, args):
    env = dict(os.environ, KOVRA_CONFIG="", KOVRA_THREADS="4")
    r = subprocess.run([kovra, "-v-"] + args, cwd=folder, env=env, capture_output=True)
    if r.returncode != 0:
        raise SystemExit("kovra %s failed: %r %r" % (args, r.stdout, r.stderr))


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=1000,800"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(DRIVER), options=options)


def url_of(path):
    return "file://" + urllib.parse.quote(os.path.abspath(path))


def target(driver):
    """The element the fragment of the page's address names, or None."""
    return driver.execute_script("return document.querySelector(':target')")


def file_line(path, number):
    with open(path, "rb") as f:
        return f.read().split(b"\n")[number - 1].decode("utf-8")


def browse_a_word(driver, folder):
    """Filter, entry, place, line: what a reader does first."""
    driver.get(url_of(os.path.join(folder, "site", "index.html")))
    box = driver.find_element(By.ID, "filter")
    rows = driver.find_elements(By.CSS_SELECTOR, "#words tbody tr")
    check(len(rows) > 5, "the index lists the words")
    box.send_keys("help")
    shown = [r for r in rows if r.is_displayed()]
    words = sorted(r.find_element(By.CSS_SELECTOR, "td a").text for r in shown)
    check(words == ["helper", "helpers"], "the filter narrows the words as one types: %r" % words)
    box.send_keys("er")
    shown = [r.find_element(By.CSS_SELECTOR, "td a").text for r in rows if r.is_displayed()]
    check(shown == ["helper", "helpers"], "typing on narrows further: %r" % shown)
    box.send_keys("s")
    shown = [r.find_element(By.CSS_SELECTOR, "td a").text for r in rows if r.is_displayed()]
    check(shown == ["helpers"], "and further: %r" % shown)
    box.clear()
    box.send_keys("helper")
    row = next(r for r in rows if r.is_displayed() and r.find_element(By.CSS_SELECTOR, "td a").text == "helper")
    row.find_element(By.CSS_SELECTOR, "td a").click()
    entry = target(driver)
    check(entry is not None and entry.tag_name == "section", "the word's link leads to its entry")
    if entry is None:
        return
    check(entry.find_element(By.TAG_NAME, "h2").text == "helper", "the entry is the word's")
    places = entry.find_elements(By.CSS_SELECTOR, "a[href^='f']")
    check(len(places) == 3, "the entry holds the word's places and no other: %d" % len(places))
    # A place in src/lib/util.c, line 3.
    place = next(a for a in places if a.text == "3")
    shown_text = driver.execute_script(
        "return arguments[0].nextSibling.textContent", place).strip()
    check(shown_text == "int helper(int x) { return x * 2; }",
          "the entry shows the place's line: %r" % shown_text)
    place.click()
    line = target(driver)
    check(line is not None and line.get_attribute("id") == "L3", "the place leads to its line")
    if line is not None:
        expected = file_line(os.path.join(folder, "src/lib/util.c"), 3)
        check(line.text == expected, "the line shown is the place's: %r" % line.text)
        in_view = driver.execute_script(
            "var r = arguments[0].getBoundingClientRect();"
            "return r.top >= 0 && r.bottom <= window.innerHeight", line)
        check(in_view, "the line is scrolled into view")
        links = line.find_elements(By.TAG_NAME, "a")
        check([a.text for a in links] == ["int", "helper", "int", "x", "return", "x"],
              "every place of the line is a link: %r" % [a.text for a in links])
        # And back from the line to the word.
        links[1].click()
        back = target(driver)
        check(back is not None and back.find_element(By.TAG_NAME, "h2").text == "helper",
              "a place of a page leads back to its word's entry")


def follow_a_use_to_its_definition(driver, folder):
    """-t: a use, its entry, the definition listed first, its line."""
    driver.get(url_of(os.path.join(folder, "tagged", "f0.html")) + "#L5")
    line = target(driver)
    use = next(a for a in line.find_elements(By.TAG_NAME, "a") if a.text == "helper")
    check("d" not in (use.get_attribute("class") or "").split(), "a use is no definition")
    use.click()
    entry = target(driver)
    definition = entry.find_element(By.CSS_SELECTOR, "a.d")
    definition.click()
    line = target(driver)
    check(line is not None and line.get_attribute("id") == "L3", "the definition's line")
    if line is not None:
        marked = [a.text for a in line.find_elements(By.CSS_SELECTOR, "a.d")]
        check(marked == ["helper"], "the definition is marked on its page: %r" % marked)
        check(line.text == file_line(os.path.join(folder, "src/lib/util.c"), 3),
              "and it is the definition's line")


def browse_many_words(driver, folder):
    """A word list too long for the index: its pages, by their first and
    last words; the filter narrows them to those that may hold what is
    typed, and each page's own filter its words."""
    driver.get(url_of(os.path.join(folder, "many", "index.html")))
    rows = driver.find_elements(By.CSS_SELECTOR, "#words tbody tr")
    check(len(rows) > 2, "the index lists the pages of the word list: %d" % len(rows))
    box = driver.find_element(By.ID, "filter")
    box.send_keys("w12345")
    shown = [r for r in rows if r.is_displayed()]
    check(len(shown) == 1, "one page may hold w12345: %d" % len(shown))
    if len(shown) != 1:
        return
    shown[0].find_element(By.CSS_SELECTOR, "td a").click()
    box = driver.find_element(By.ID, "filter")
    box.send_keys("w12345")
    rows = driver.find_elements(By.CSS_SELECTOR, "#words tbody tr")
    words = [r.find_element(By.CSS_SELECTOR, "td a").text for r in rows if r.is_displayed()]
    check(words == ["w12345"], "the page's filter finds the word: %r" % words)
    if words:
        next(r for r in rows if r.is_displayed()).find_element(By.CSS_SELECTOR, "td a").click()
        entry = target(driver)
        check(entry is not None and entry.find_element(By.TAG_NAME, "h2").text == "w12345",
              "and the word's entry")


def no_alert(driver):
    try:
        driver.switch_to.alert.dismiss()
        return False
    except NoAlertPresentException:
        return True


def hostile_pages_run_nothing(driver, folder):
    site = os.path.join(folder, "hostile")
    names = sorted(os.listdir(site))
    pages = [n for n in names if n.endswith(".html")]
    ids = {}
    links = {}
    for name in pages:
        driver.get(url_of(os.path.join(site, name)))
        check(no_alert(driver), name + ": no alert")
        errors = [e for e in driver.get_log("browser") if e["level"] in ("SEVERE", "WARNING")]
        check(not errors, name + ": no console message: %r" % errors)
        check(driver.execute_script("return window.kovraPwned === undefined"),
              name + ": no script of the input ran")
        ids[name] = set(driver.execute_script(
            "return Array.from(document.querySelectorAll('[id]'), e => e.id)"))
        links[name] = driver.execute_script("return Array.from(document.links, a => a.href)")
        images = driver.execute_script("return document.images.length")
        check(images == 0, name + ": no image came in")
        if name == "index.html":
            box = driver.find_element(By.ID, "filter")
            box.send_keys("<img src=x onerror=alert(1)>")
            check(no_alert(driver), "the filter takes markup as text")
    prefix = url_of(site) + "/"
    for name, hrefs in links.items():
        for href in hrefs:
            check(href.startswith(prefix), "%s: %s leads out of the site" % (name, href))
            page, _, fragment = href[len(prefix):].partition("#")
            check(page in ids, "%s: %s is no page of the site" % (name, href))
            if fragment and page in ids:
                check(fragment in ids[page], "%s: %s names no id" % (name, href))


def make_tree(folder):
    write(os.path.join(folder, "src/main.c"),
          b"#include \"util.h\"\n\nint main(void)\n{\n    return helper(1) + helpers;\n}\n")
    write(os.path.join(folder, "src/util.h"), b"int helper(int x);\nextern int helpers;\n")
    write(os.path.join(folder, "src/lib/util.c"),
          b"#include \"../util.h\"\n\nint helper(int x) { return x * 2; }\nint helpers = 2;\n")
    text = (b"int main() { return 0; } // <script>window.kovraPwned = 1; alert(1)</script>\n"
            b"char* s = \"\"><img src=x onerror=\"window.kovraPwned=1;alert(1)\">\";\n"
            b"/* </textarea></pre></ol><a href=javascript:alert(1)>x</a> <!-- */\n"
            b"\x01\x1b[31m red \x7f \xc3\x28 \xe6\x97\xa5 &amp; &lt; ]]> %s #x ?y\n")
    for name in (b"<script>alert(1)<", b"\"><img src=x onerror=alert(1)>", b"javascript:alert(1)",
                 b"a#b?c%20d&amp;", b"</textarea>", b"new\nline", b"bad\xff\xfeutf8", b"'q'"):
        write(os.path.join(folder.encode(), b"evil/" + name + b".c"), text)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    kovra = os.path.abspath(sys.argv[1])
    screenshot = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--screenshot" else None
    if not CHROMIUM or not DRIVER:
        print("SKIPPED: no chromium or chromedriver")
        return 77
    with tempfile.TemporaryDirectory() as folder:
        make_tree(folder)
        run_kovra(kovra, folder, ["-a", "-ssite", "-r", "--", "src"])
        run_kovra(kovra, folder, ["-a", "-shostile", "-r", "--", "evil"])
        write(os.path.join(folder, "words.c"),
              "".join("int w%d;\n" % i for i in range(30000)).encode())
        run_kovra(kovra, folder, ["-a", "-smany", "--", "words.c"])
        tags = None
        if b"-t" in subprocess.run([kovra, "-u", "--help"], capture_output=True,
                                   env=dict(os.environ, KOVRA_CONFIG="")).stdout:
            write(os.path.join(folder, "tags"),
                  b"helper\tsrc/lib/util.c\t3\n")
            run_kovra(kovra, folder, ["-a", "-ttags", "-stagged", "--", "src/main.c",
                                      "src/util.h", "src/lib/util.c"])
            tags = True
        profile = tempfile.mkdtemp(prefix="kovra-chromium-")
        driver = start_browser(profile)
        try:
            browse_a_word(driver, folder)
            if tags:
                follow_a_use_to_its_definition(driver, folder)
            else:
                print("no -t yet: the use and definition step is left out")
            browse_many_words(driver, folder)
            hostile_pages_run_nothing(driver, folder)
            if screenshot:
                driver.set_window_size(760, 300)
                driver.get(url_of(os.path.join(folder, "site", "f1.html")) + "#L5")
                driver.save_screenshot(screenshot)
        finally:
            driver.quit()
            shutil.rmtree(profile, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
