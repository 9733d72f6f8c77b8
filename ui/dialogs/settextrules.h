#pragma once

#include <QString>
#include <QStringView>

namespace orv {

// The set file keeps one value per line after "Key::" and splits a line at every "::", so
// a value holding "::" comes back cut at its next opening. Dialogs that store free text
// refuse it at OK instead of losing the rest of the text later.
inline bool holdsFieldMarker(QStringView text)
{
    return text.contains(u"::");
}

} // namespace orv
