// frmAbout: its labels and caption, the version text's zero-filled revision, and the one
// button that Enter and Esc press.
#include "frmabout.h"
#include "orvantaversion.h"
#include "recordingprompter.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace orv;
using namespace orv::test;
using namespace Qt::StringLiterals;

// QTest runs the private slots in declaration order, and each _data slot supplies rows to the slot
// of the same name without the suffix.
class TestAboutWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionText_data();
    void versionText();
    void labelsAndCaption();
    void keysClose_data();
    void keysClose();
};

// The rows show that the revision is padded to four digits: 5 gives 0005 and 0 gives 0000. A
// four-digit revision stays as it is, and a five-digit one is shown whole rather than cut.
void TestAboutWindow::versionText_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    QTest::newRow("revision 5") << 1 << 1 << 5 << u"Version 1.1.0005"_s;
    QTest::newRow("revision 0") << 2 << 0 << 0 << u"Version 2.0.0000"_s;
    QTest::newRow("four digits") << 1 << 12 << 1234 << u"Version 1.12.1234"_s;
    QTest::newRow("more than four") << 3 << 4 << 56789 << u"Version 3.4.56789"_s;
}

void TestAboutWindow::versionText()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    QCOMPARE(orv::versionText(major, minor, revision), text);
}

void TestAboutWindow::labelsAndCaption()
{
    RecordingPrompter prompter;
    FrmAbout about(prompter);
    QCOMPARE(about.objectName(), u"frmAbout"_s);
    QCOMPARE(about.windowTitle(), u"About Orvanta"_s);
    // Looks a label up by its object name. A missing label yields a marker text, so the comparison
    // fails with a readable value instead of dereferencing null.
    auto text = [&about](const char *name) {
        auto *label = about.findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : u"(missing)"_s;
    };
    QCOMPARE(text("lblApplication"), u"Orvanta"_s);
    // The project's version, the one the splash shows too.
    QCOMPARE(text("lblVersion"), orv::versionText(ORVANTA_VERSION_MAJOR, ORVANTA_VERSION_MINOR,
                                                  ORVANTA_VERSION_REVISION));
    QCOMPARE(text("lblPlatform"), u"For T&T\u00ae SQL 8"_s);
    QVERIFY(!about.findChild<QLabel *>(u"imgLogo"_s)->pixmap().isNull());
    // Building the window must not ask the user anything.
    QVERIFY(prompter.prompts.isEmpty());
}

void TestAboutWindow::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
}

void TestAboutWindow::keysClose()
{
    QFETCH(int, key);
    RecordingPrompter prompter;
    FrmAbout about(prompter);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // Return presses the default button, so this check ties the Enter row to cmdOK closing the
    // window. The Esc row needs no button to be pressed.
    QVERIFY(about.findChild<QPushButton *>(u"cmdOK"_s)->isDefault());
    QTest::keyClick(&about, Qt::Key(key));
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
