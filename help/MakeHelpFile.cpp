// Builds the help file from the topics' sources:
//   orvenna-make-help OUTPUT.db NN-name.txt...
// Each source is named after its topic's context number (library/HelpWriter.h says how
// it is written). The topics are checked against everything the reader checks (UTF-8,
// the bounds of each topic and of the file, links to topics that exist) before anything
// is written, and the file's size as it is written; the database is written beside
// OUTPUT and moved into place only when complete and within the reader's bounds. A
// topic or a file beyond a bound is refused with a message that names the bound and the
// source file, and the tool exits with 1.
#include "HelpWriter.h"

#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUTPUT.db TOPIC.txt...\n";
        return 2;
    }
    try {
        std::vector<THelpSource> topics;
        for (int i = 2; i < argc; ++i) {
            topics.push_back(ReadHelpSource(argv[i]));
        }
        CheckHelpTopics(topics);
        WriteHelpFile(argv[1], topics);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
