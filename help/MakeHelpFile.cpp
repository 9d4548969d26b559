// Builds the help file from the topics' sources:
//   orvenna-make-help OUTPUT.db NN-name.txt...
// Each source is named after its topic's context number (platform/HelpWriter.h says how
// it is written). The topics are checked (UTF-8, bounds, links to topics that exist)
// before anything is written; the database is written beside OUTPUT and moved into
// place only when complete.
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
        CheckHelpLinks(topics);
        WriteHelpFile(argv[1], topics);
    } catch (const std::exception& error) {
        std::cerr << argv[0] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
