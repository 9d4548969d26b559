/*
 * Checks and reads the settings that a form description gives as dynamic properties beyond Qt's
 * own. A fixed table pairs each setting with the class that owns it and the kind of value it
 * takes. DescriptionErrors uses FindSetting and Misfit to check every property of the form and its
 * children, and writes one line for each property that is wrong. Setting and DescribedColor read a
 * setting at run time, and StringToColor maps colour names through the same list the table offers.
 */
#include "FormDescription.h"

#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These names are both what a description may write and what the colour settings accept, so a
// colour added here is accepted by both.
const std::pair<const char*, TColor> kColorNames[] = {
    {"clBlack", clBlack},           {"clRed", clRed},         {"clBlue", clBlue},
    {"clWindowText", clWindowText}, {"clBtnFace", clBtnFace}, {"clBtnText", clBtnText},
};

// What a setting's value is: a number, true or false, numbers separated by commas, one
// of the setting's names, or some of them separated by commas.
enum class TValue { Number, Truth, Numbers, Name, Names };

// A setting a description gives beyond Qt's own properties: the class of the objects it
// belongs to, its name, its value, and the names the value may take.
struct TSetting {
    const char* owner;
    const char* name;
    TValue value;
    QStringList names = {};
};

// Built once, on the first call; the colour names keep kColorNames' order, so a misfit message
// lists them in that order.
const std::vector<TSetting>& Settings() {
    static const QStringList colors = [] {
        QStringList names;
        for (const auto& [name, color] : kColorNames) {
            names << QLatin1String(name);
        }
        return names;
    }();
    static const QStringList bevels = {"bvNone", "bvLowered", "bvRaised"};
    static const std::vector<TSetting> settings = {
        {"TForm", "ClientWidth", TValue::Number},
        {"TForm", "ClientHeight", TValue::Number},
        {"TForm", "BorderStyle", TValue::Name, {"bsSingle", "bsDialog"}},
        {"TForm", "BorderIcons", TValue::Names, {"biSystemMenu", "biMinimize"}},
        {"TForm", "Color", TValue::Name, colors},
        {"TForm", "Position", TValue::Name, {"poDesigned", "poScreenCenter", "poMainFormCenter"}},
        {"TForm", "KeyPreview", TValue::Truth},
        {"QWidget", "FontColor", TValue::Name, colors},
        {"QWidget", "FontHeight", TValue::Number},
        {"TMemo", "Alignment", TValue::Name, {"taLeftJustify", "taCenter", "taRightJustify"}},
        {"TStatusBar", "Panels", TValue::Numbers},
        {"TStatusBar", "SizeGrip", TValue::Truth},
        {"TPanel", "BevelOuter", TValue::Name, bevels},
        {"TPanel", "BevelInner", TValue::Name, bevels},
        {"TButton", "ModalResult", TValue::Number},
    };
    return settings;
}

// The first match in table order wins; an owner matches any subclass, so the QWidget entries cover
// every widget.
const TSetting* FindSetting(const QObject* object, QByteArrayView name) {
    for (const TSetting& setting : Settings()) {
        if (name == setting.name && object->inherits(setting.owner)) {
            return &setting;
        }
    }
    return nullptr;
}

// Why the value does not fit the setting; empty if it does.
QString Misfit(const TSetting& setting, const QVariant& value) {
    const QString text = value.toString();
    const QStringList items = text.split(u',');
    // Spaces around each item are allowed, so "10, 20" is two numbers; an empty item, as in
    // "10,,20", fails toInt.
    const auto number = [](const QString& item) {
        bool ok = false;
        item.trimmed().toInt(&ok);
        return ok;
    };
    const auto named = [&](const QString& item) { return setting.names.contains(item.trimmed()); };
    switch (setting.value) {
    case TValue::Number:
        // Number and Truth go by the stored type, not the text: a string "5" fails Number.
        return value.typeId() == QMetaType::Int ? QString() : QStringLiteral("is not a number");
    case TValue::Truth:
        return value.typeId() == QMetaType::Bool ? QString()
                                                 : QStringLiteral("is not true or false");
    case TValue::Numbers:
        return std::all_of(items.begin(), items.end(), number)
                   ? QString()
                   : QStringLiteral("is not numbers separated by commas");
    case TValue::Name:
        // A single name must match exactly, with no spaces around it, while Names trims each of
        // its items.
        if (named(text) && text == text.trimmed()) {
            return QString();
        }
        break;
    case TValue::Names:
        if (std::all_of(items.begin(), items.end(), named)) {
            return QString();
        }
        break;
    }
    // Only Name and Names reach here, so the message lists every allowed name.
    return QStringLiteral("is not among %1").arg(setting.names.join(QLatin1String(", ")));
}

} // namespace

TColor StringToColor(const QString& name) {
    for (const auto& [text, color] : kColorNames) {
        if (name == QLatin1String(text)) {
            return color;
        }
    }
    // Any name not in the list falls back to clWindowText.
    return clWindowText;
}

QVariant Setting(const QObject* object, const char* name) {
    // Only names in the table may be read. A table name the description never set comes back from
    // property() as an invalid QVariant.
    if (FindSetting(object, name) == nullptr) {
        throw std::logic_error(std::string(object->metaObject()->className()) + " has no setting " +
                               name);
    }
    return object->property(name);
}

QStringList DescriptionErrors(const QObject* form) {
    QStringList errors;
    QList<QObject*> objects = form->findChildren<QObject*>();
    // The form is checked as well as every descendant, since findChildren searches recursively.
    objects.prepend(const_cast<QObject*>(form));
    for (const QObject* object : objects) {
        const QString where =
            object == form ? form->objectName() : form->objectName() + u'.' + object->objectName();
        for (const QByteArray& name : object->dynamicPropertyNames()) {
            if (name.startsWith("_q_")) {
                continue; // Qt's own bookkeeping
            }
            const TSetting* setting = FindSetting(object, name);
            const QString misfit = setting ? Misfit(*setting, object->property(name))
                                           : QStringLiteral("is not a setting of a %1")
                                                 .arg(object->metaObject()->className());
            if (!misfit.isEmpty()) {
                // For example: Main.Panel1: BevelOuter "bvUp" is not among bvNone, bvLowered,
                // bvRaised.
                errors << QStringLiteral("%1: %2 \"%3\" %4")
                              .arg(where, QString::fromLatin1(name),
                                   object->property(name).toString(), misfit);
            }
        }
    }
    return errors;
}

TColor DescribedColor(const QObject* object, const char* setting) {
    return StringToColor(Setting(object, setting).toString());
}

// Only logs each error as a warning: nothing is thrown.
void ReportDescriptionErrors(const QObject* form) {
    for (const QString& error : DescriptionErrors(form)) {
        qWarning("Form description: %s", qUtf8Printable(error));
    }
}
