// The faces a text box may take when its text does not fit it in the face it was
// designed for: on a system without that face, the one fontconfig gives instead may be
// wider or taller.
#pragma once

#include <QFont>
#include <vector>

// The faces to try, narrowest change first: the condensed or narrow faces of the family
// `designed` resolves to, where the system has them, at its size; then the family and
// those faces a pixel smaller each time, down to `smallest` pixels. The designed face
// itself is not among them.
std::vector<QFont> SmallerFaces(const QFont& designed, int smallest = 9);
