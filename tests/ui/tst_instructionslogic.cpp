/*
 * Checks the instructions dialog's rules without widgets. ConvertCR swaps the "||" marker kept in
 * a set for the CR LF shown in the box, and back. load and store move the text and the display
 * flag between a ReportSet and the dialog's Fields. refusal rejects text holding "::". A save and
 * reopen must return typed text unchanged, and layoutFor places OK, Cancel and the text box in a
 * given inner size. Each test builds its own WindowFixture, so no state passes between tests.
 */
#include "instructionsdialoglogic.h"
#include "uitestfixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orv;
using namespace orv::test;

using OptInt = std::optional<int>;
// Lets std::optional<int> be a data column; an empty optional stands for a part that does not fit.
Q_DECLARE_METATYPE(OptInt)

class TestInstructionsLogic : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void convertCR_data();
    void convertCR();
    void load_data();
    void load();
    void store_data();
    void store();
    void refusesTheFieldMarker();
    void survivesSaveAndReopen();
    void layout_data();
    void layout();
};

void TestInstructionsLogic::convertCR_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("three lines") << QStringLiteral("a||b||c") << QStringLiteral("||")
                                 << QStringLiteral("\r\n") << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("back") << QStringLiteral("a\r\nb\r\nc") << QStringLiteral("\r\n")
                          << QStringLiteral("||") << QStringLiteral("a||b||c");
    QTest::newRow("the inserted text is not searched again")
        << QStringLiteral("x|y") << QStringLiteral("|") << QStringLiteral("||")
        << QStringLiteral("x||y");
    // Replacement scans from the left: the first two of three bars become CR LF, and the third
    // stays.
    QTest::newRow("odd bars: pairs from the left")
        << QStringLiteral("|||") << QStringLiteral("||") << QStringLiteral("\r\n")
        << QStringLiteral("\r\n|");
    // Only the full CR LF pair is matched; a lone LF or CR is left as it is.
    QTest::newRow("a lone LF is not a CR LF") << QStringLiteral("a\nb\rc") << QStringLiteral("\r\n")
                                              << QStringLiteral("||") << QStringLiteral("a\nb\rc");
    QTest::newRow("nothing to replace")
        << QString() << QStringLiteral("||") << QStringLiteral("\r\n") << QString();
}

void TestInstructionsLogic::convertCR()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(ConvertCR(text, search, replacement), result);
}

void TestInstructionsLogic::load_data()
{
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<QChar>("flag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("display");
    // load trims the stored text's outer spaces, but spaces around an inner "||" stay beside the
    // line break.
    QTest::newRow("lines, trimmed of spaces")
        << QStringLiteral("  Check the printer.||Then run.  ") << QChar(u'Y')
        << QStringLiteral("Check the printer.\r\nThen run.") << true;
    QTest::newRow("a typed || comes back as a line break")
        << QStringLiteral("a || b") << QChar(u'N') << QStringLiteral("a \r\n b") << false;
    // Only an upper-case 'Y' sets the check box; 'y' does not.
    QTest::newRow("any flag but Y is clear") << QString() << QChar(u'y') << QString() << false;
}

void TestInstructionsLogic::load()
{
    QFETCH(QString, instructions);
    QFETCH(QChar, flag);
    QFETCH(QString, text);
    QFETCH(bool, display);
    WindowFixture f;
    f.set.Instructions = instructions;
    f.set.DisplayInstructions = flag;
    const InstructionsDialogLogic::Fields fields = InstructionsDialogLogic::load(f.set);
    QCOMPARE(fields.text, text);
    QCOMPARE(fields.displayOnOpen, display);
}

void TestInstructionsLogic::store_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("instructions");
    QTest::addColumn<QChar>("flag");
    QTest::newRow("CR LF") << QStringLiteral("one\r\ntwo\r\nthree") << true
                           << QStringLiteral("one||two||three") << QChar(u'Y');
    // store turns lone LF and lone CR into "||" as well as CR LF, unlike ConvertCR.
    QTest::newRow("lone LF and CR are line breaks too")
        << QStringLiteral("one\ntwo\rthree") << false << QStringLiteral("one||two||three")
        << QChar(u'N');
    // store keeps outer spaces; only load trims.
    QTest::newRow("untrimmed") << QStringLiteral("  x  ") << false << QStringLiteral("  x  ")
                               << QChar(u'N');
    QTest::newRow("unchanged empty") << QString() << false << QString() << QChar(u'N');
}

void TestInstructionsLogic::store()
{
    QFETCH(QString, text);
    QFETCH(bool, display);
    QFETCH(QString, instructions);
    QFETCH(QChar, flag);
    WindowFixture f;
    // Changed is cleared first, so the check after store shows that store sets it even when text
    // and flag are what they were.
    f.set.Changed = false;
    InstructionsDialogLogic::store(f.set, {text, display});
    QCOMPARE(f.set.Instructions, instructions);
    QCOMPARE(f.set.DisplayInstructions, flag);
    QVERIFY(f.set.Changed); // also when nothing differs
}

void TestInstructionsLogic::refusesTheFieldMarker()
{
    // Single colons, as in times, are allowed; only the pair "::" is refused, and the message
    // quotes it.
    QVERIFY(!InstructionsDialogLogic::refusal(QStringLiteral("Start at 10:30, not 9:00.")));
    const auto message = InstructionsDialogLogic::refusal(QStringLiteral("See C::Reports"));
    QVERIFY(message);
    QVERIFY(message->contains(QStringLiteral("\"::\"")));
}

void TestInstructionsLogic::survivesSaveAndReopen()
{
    // Tab, accented letters, Greek, an en dash and an empty line must all survive the file round
    // trip unchanged.
    const QString typed = QStringLiteral("Vor dem Lauf:\r\n\tDrucker prüfen (Büro 3)\r\n"
                                         "Ελέγξτε τον εκτυπωτή\r\n\r\n– Zoë");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instr.ovs"));
    {
        WindowFixture f;
        f.set.NewItem();
        f.set.item(0).RI_REPORT = QStringLiteral("R");
        InstructionsDialogLogic::store(f.set, {typed, true});
        QVERIFY(f.set.SaveSet(path));
    }
    WindowFixture f;
    QVERIFY(f.set.OpenReportSet(path, QStringLiteral("instr.ovs")));
    const InstructionsDialogLogic::Fields back = InstructionsDialogLogic::load(f.set);
    QCOMPARE(back.text, typed);
    QVERIFY(back.displayOnOpen);
}

void TestInstructionsLogic::layout_data()
{
    QTest::addColumn<QSize>("inner");
    QTest::addColumn<OptInt>("okTop");
    QTest::addColumn<OptInt>("okLeft");
    QTest::addColumn<OptInt>("cancelLeft");
    QTest::addColumn<OptInt>("textHeight");
    // OK is 80 x 24, the check box 20 high, the gap 4.
    QTest::newRow("normal") << QSize(400, 300) << OptInt(272) << OptInt(116) << OptInt(204)
                            << OptInt(244);
    // In the normal row: 272 = 300 - 24 - 4, and 244 = 272 - 4 - 20 - 4. OK spans 116 to 196, and
    // Cancel starts at 204, 4 either side of the middle at 200. Here, 40 - 24 - 4 leaves OK at 12
    // and no room for the text. At a width of 100, OK would need to start at 50 - 84, below 0,
    // while Cancel still goes at 54.
    QTest::newRow("too low for the text")
        << QSize(400, 40) << OptInt(12) << OptInt(116) << OptInt(204) << OptInt();
    QTest::newRow("too narrow for OK")
        << QSize(100, 300) << OptInt(272) << OptInt() << OptInt(54) << OptInt(244);
}

void TestInstructionsLogic::layout()
{
    QFETCH(QSize, inner);
    QFETCH(OptInt, okTop);
    QFETCH(OptInt, okLeft);
    QFETCH(OptInt, cancelLeft);
    QFETCH(OptInt, textHeight);
    // The last three arguments are OK's size, the check box height and the gap.
    const auto l = InstructionsDialogLogic::layoutFor(inner, QSize(80, 24), 20, 4);
    QCOMPARE(l.okTop, okTop);
    QCOMPARE(l.okLeft, okLeft);
    QCOMPARE(l.cancelLeft, cancelLeft);
    QCOMPARE(l.textHeight, textHeight);
}

QTEST_GUILESS_MAIN(TestInstructionsLogic)
#include "tst_instructionslogic.moc"
