/*
 * Builds the list of fallback fonts a text box tries when its text overflows. SmallerFaces
 * resolves the designed font to the family the system actually gives and collects that family's
 * narrow relatives through NarrowFaces. It then appends, for each pixel size from one below the
 * designed size down to `smallest`, every narrow face and then the plain family at that size.
 */
#include "SmallerFaces.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

bool IsNarrowName(const QString& name) {
    return name.contains(QLatin1String("Condensed"), Qt::CaseInsensitive) ||
           name.contains(QLatin1String("Narrow"), Qt::CaseInsensitive);
}

bool IsPlainStyle(const QString& style) {
    return !style.contains(QLatin1String("Bold"), Qt::CaseInsensitive) &&
           !style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) &&
           !style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive) &&
           !style.contains(QLatin1String("Light"), Qt::CaseInsensitive) &&
           !style.contains(QLatin1String("Thin"), Qt::CaseInsensitive);
}

// The family's narrow relatives: families named after it ("Nimbus Sans Narrow") and
// narrow styles of its own ("Condensed"), each as a face of `size` pixels.
std::vector<QFont> NarrowFaces(const QString& family, const QFont& designed) {
    std::vector<QFont> faces;
    if (IsNarrowName(family)) {
        return faces; // narrow already
    }
    for (const QString& relative : QFontDatabase::families()) {
        // Only the part after the family name is tested. With family "Nimbus Sans", "Nimbus Sans
        // Narrow" matches and "Nimbus Sansation" does not.
        if (relative.startsWith(family + u' ') && IsNarrowName(relative.mid(family.size()))) {
            QFont face = designed;
            face.setFamilies({relative});
            faces.push_back(face);
        }
    }
    for (const QString& style : QFontDatabase::styles(family)) {
        // Styles such as "Condensed Bold" are left out, so a narrow face never changes weight or
        // slant.
        if (IsNarrowName(style) && IsPlainStyle(style)) {
            QFont face = QFontDatabase::font(family, style, 0);
            face.setPixelSize(QFontInfo(designed).pixelSize());
            face.setStyleStrategy(designed.styleStrategy());
            faces.push_back(face);
        }
    }
    return faces;
}

} // namespace

std::vector<QFont> SmallerFaces(const QFont& designed, int smallest) {
    const QString family = QFontInfo(designed).family();
    QFont plain = designed;
    // Pins the family to the resolved one, so the smaller sizes keep that same face.
    plain.setFamilies({family});
    const std::vector<QFont> narrow = NarrowFaces(family, designed);
    std::vector<QFont> faces(narrow);
    const int pixels =
        designed.pixelSize() > 0 ? designed.pixelSize() : QFontInfo(designed).pixelSize();
    // Example: designed at 12 px, smallest 9, one narrow face N gives N at its size, then N 11,
    // plain 11, N 10, plain 10, N 9, plain 9. A designed size at or below `smallest` yields only
    // the narrow faces.
    for (int size = pixels - 1; size >= smallest; --size) {
        for (const QFont& face : narrow) {
            QFont smaller = face;
            smaller.setPixelSize(size);
            faces.push_back(smaller);
        }
        plain.setPixelSize(size);
        faces.push_back(plain);
    }
    return faces;
}
