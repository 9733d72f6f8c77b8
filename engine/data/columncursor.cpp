/*
 * Chooses the value kind a cursor column holds from its declared type, and parses a number from
 * text.
 */
#include "columncursor.h"

#include <charconv>

namespace orv::engine {

CursorColumn cursorColumn(QString name, DeclaredType declared, bool binary)
{
    CursorColumn column{std::move(name), ValueType::Text, declared, false};
    // Binary wins over any declared type; every other declared type stays Text.
    if (binary)
        column.kind = ValueType::Blob;
    else if (declared == DeclaredType::Logical || declared == DeclaredType::Integer)
        column.kind = ValueType::Integer;
    else if (declared == DeclaredType::Real)
        column.kind = ValueType::Real;
    return column;
}

double numberOfText(std::string_view text)
{
    double value = 0;
    // The result is ignored, so "abc" gives 0, "12x" gives 12 and " 5" gives 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace orv::engine
