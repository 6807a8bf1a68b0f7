// The style sheet and the filter script that every site holds, as they
// are written (k.css, k.js).
#pragma once

#include <string_view>

// Holds the look and the word filter of the generated pages as constant text, which Site::page
// copies unchanged into k.css and k.js. The selectors, ids and classes must match the markup built
// in site_writer.cc: without both #filter and #words the script does nothing, and a table of class
// ranges switches it from substring search to a range test. That test cuts a row's first and last
// word to the typed length and compares with case: for a row from "apple" to "cat", typing "ca"
// keeps it, since "ap" <= "ca" <= "ca", while "d" hides it. Plain word rows match anywhere in the
// word, ignoring case.
inline constexpr std::string_view site_style_sheet =
    "body{font-family:sans-serif;margin:1em;color:#222;background:#fff}\n"
    "nav{margin-bottom:1em}\n"
    "a{color:#1a4d8f}\n"
    ".n{color:#666}\n"
    "#words td+td{text-align:right;padding-left:1.5em;color:#666}\n"
    "#words tr[hidden]{display:none}\n"
    ".tree,.tree ul{list-style:none;padding-left:1.2em}\n"
    ".tree summary{cursor:pointer}\n"
    ".none{color:#888}\n"
    ".src{font-family:monospace;margin:0;padding-left:5em}\n"
    ".src li{white-space:pre-wrap;overflow-wrap:anywhere;min-height:1.2em}\n"
    ".src li::marker{content:counter(list-item) \"  \";color:#999;font-size:90%}\n"
    ".src a{color:inherit;text-decoration:none;border-bottom:1px dotted #89a}\n"
    ".src a:hover{background:#e8eef8}\n"
    ".src a.d{font-weight:bold;border-bottom:2px solid #1a4d8f}\n"
    ":target{background:#fff0a8}\n"
    "section{border-top:1px solid #ddd;margin-top:1.2em}\n"
    "section h2{margin:.4em 0 .1em;font-family:monospace}\n"
    "section h3{margin:.5em 0 .1em;font-size:100%;font-weight:normal}\n"
    "section a.d{font-weight:bold}\n"
    ".kind{margin:.6em 0 0;font-style:italic;color:#666}\n"
    "section pre{margin:0 0 .3em 1.5em;white-space:pre-wrap;overflow-wrap:anywhere}\n";

// Narrows the word list to the words that hold what is typed (or, on an
// index of list pages, to the pages whose words may begin with it).
inline constexpr std::string_view site_filter_script =
    "(function () {\n"
    "  'use strict';\n"
    "  function start() {\n"
    "    var box = document.getElementById('filter');\n"
    "    var table = document.getElementById('words');\n"
    "    if (!box || !table) return;\n"
    "    var rows = table.tBodies[0].rows;\n"
    "    var ranges = table.classList.contains('ranges');\n"
    "    function shows(row, typed) {\n"
    "      if (typed === '') return true;\n"
    "      if (ranges) {\n"
    "        var from = row.cells[0].textContent, to = row.cells[1].textContent;\n"
    "        return from.slice(0, typed.length) <= typed && typed <= to.slice(0, typed.length);\n"
    "      }\n"
    "      return row.cells[0].textContent.toLowerCase().indexOf(typed.toLowerCase()) >= 0;\n"
    "    }\n"
    "    function narrow() {\n"
    "      var typed = box.value;\n"
    "      for (var i = 0; i < rows.length; i++) rows[i].hidden = !shows(rows[i], typed);\n"
    "    }\n"
    "    box.addEventListener('input', narrow);\n"
    "    narrow();\n"
    "  }\n"
    "  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);\n"
    "  else start();\n"
    "})();\n";
