// A form's description (its .ui file) gives settings beyond Qt's own properties: the
// window's colours and border, a text box's alignment, a status bar's panels and so
// on. This is what they are, what values each takes, how the layer reads them, and the
// check of a description against them.
#pragma once

#include "Graphics.h"

#include <QString>
#include <QVariant>

class QObject;

// The colour named in a description ("clBlue"); unknown names give clWindowText (and
// are reported by DescriptionErrors).
TColor StringToColor(const QString& name);

// The value of a setting that a description gives beyond Qt's own properties, invalid
// where the description leaves it out. Asking for a setting the object's class does not
// have is a mistake in the program: it throws std::logic_error.
QVariant Setting(const QObject* object, const char* name);

// The mistakes in a form's description: settings that the form or its controls do not
// have, and values that a setting does not take (an unknown colour name, say). Each
// names the form, the control and the setting.
QStringList DescriptionErrors(const QObject* form);

// The colour a setting names ("Color", "FontColor"), as StringToColor reads it.
TColor DescribedColor(const QObject* object, const char* setting);

// Warns of each of DescriptionErrors(form), for the developer who edits a description.
void ReportDescriptionErrors(const QObject* form);
