// The grammar of names: what a name of the command line, of a response
// file or of the config file is where it stands.  Routing, the config
// file's reader and the hints all ask it, so that they read a command line
// alike.
#pragma once

// What a name is.
enum class NameKind {
    to_file_names,  // "--": the names after it are file names
    to_search_words,  // "++": the names after it are search words
    response_file,  // "@NAME" on the command line: more names from NAME
    option,  // a name that begins with "-" while names are search words
    file_name,
    search_word,
};

// Where a name stands.
enum class NameSource {
    command_line,
    // A name of a response file or of the config file: response files do
    // not nest, so "@" begins an ordinary name there.
    response_file,
    // A name of a word list (a response file read after -f, among the
    // search words): a search word, whatever it looks like.
    word_list,
};

// What name is where it stands, while names are file names or not.  Only
// the exact names "--" and "++" switch.
NameKind kind_of_name(const char* name, bool names_are_files, NameSource source);

// The names read so far, in order: whether the next plain name is a file
// name or a search word.
class NameGrammar {
public:
    // What name is; a switch takes effect for the names after it.
    NameKind next(const char* name, NameSource source)
    {
        const NameKind kind = kind_of_name(name, names_are_files_, source);
        if (kind == NameKind::to_file_names)
            names_are_files_ = true;
        else if (kind == NameKind::to_search_words)
            names_are_files_ = false;
        return kind;
    }

    bool names_are_files() const { return names_are_files_; }

private:
    bool names_are_files_ = false;
};
