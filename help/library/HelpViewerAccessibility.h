// What a screen reader is told of the help viewer: a frame named by its title, its text
// read line by line with the lists' numbers, and its links in order, each a link named
// by its own text that a reader's press follows.
#pragma once

// Registers the viewer's interfaces with Qt; the viewer does it when it is first made.
void InstallHelpViewerAccessibility();
