// Following symbolic links by hand, to the name a chain of them ends at,
// which need not exist: opening a dangling link for writing creates the
// file it names.
#pragma once

#include <string>

// The name of the file that name leads to through its symbolic links: a
// dangling link leads to the name it holds, and a relative link is read
// from the link's folder.  False with errno when a link cannot be read or
// the chain does not end (ELOOP after as many links as the kernel
// follows); path is then the last name the chain reached.
bool follow_links(const std::string& name, std::string& path);

// The text of the symbolic link link, whatever its length, in target;
// false with errno when it cannot be read.
bool read_link(const std::string& link, std::string& target);
