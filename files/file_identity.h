// Which file a name leads to, so that a run can tell, before it writes a
// file, whether that file is also one of its inputs or another of its
// outputs.
#pragma once

#include <string>

// A key for the file that opening name would reach: its device and inode
// when it exists; else the device and inode of its folder together with
// its last name.  Symbolic links are followed, a dangling one to the name
// it points to (which opening it for writing would create).  A name whose
// folder does not exist is its own key.  Two names with the same key are
// the same file.
std::string file_identity(const std::string& name);
