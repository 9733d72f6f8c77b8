/*
 * Turns each paginator call into one line of calls: page starts, a row's first cell, group
 * headers, group totals and grand totals. Headings and page ends leave nothing, so tests compare
 * the order of these events.
 */
#pragma once

// A page sink that records what the paginator hands on, one text per call.
#include "textlayout.h"

#include <QStringList>

namespace orv::test {

class RecordingSink final : public orv::engine::PageSink
{
public:
    QStringList calls;
    void beginPage(int number, const QString &, const QStringList &) override
    {
        calls << QStringLiteral("page %1").arg(number);
    }
    void headings(const QList<orv::engine::LayoutColumn> &) override {}
    // Reads cells.first(), so every row handed over must have at least one cell.
    void row(const QList<orv::engine::Cell> &cells) override { calls << cells.first().text; }
    void groupHeader(int level, const QString &text) override
    {
        calls << QStringLiteral("h%1 %2").arg(level).arg(text);
    }
    void groupTotals(int level, const QString &label, const QList<orv::engine::Cell> &) override
    {
        calls << QStringLiteral("t%1 %2").arg(level).arg(label);
    }
    void totals(const QList<orv::engine::Cell> &) override { calls << QStringLiteral("totals"); }
    void endPage() override {}
};

} // namespace orv::test
