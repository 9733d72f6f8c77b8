#include "framestyle.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <memory>

using namespace orv;

// Frame lines at 150%: every edge of a panel, a group box and a list keeps its line, also
// where a frame starts between two device pixels (an odd position in the window).
class TestFrameStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyEdgeAt150Percent_data();
    void everyEdgeAt150Percent();
};

void TestFrameStyle::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 1.5);
    QApplication::setStyle(new FrameStyle(QStringLiteral("Fusion")));
}

void TestFrameStyle::everyEdgeAt150Percent_data()
{
    QTest::addColumn<int>("kind"); // 0 styled panel, 1 group box, 2 list
    QTest::addColumn<QPoint>("position");
    for (const QPoint &at : {QPoint(8, 8), QPoint(7, 13), QPoint(13, 7)}) {
        const QByteArray where =
            QByteArray(" at ") + QByteArray::number(at.x()) + ',' + QByteArray::number(at.y());
        QTest::newRow(QByteArray("panel" + where).constData()) << 0 << at;
        QTest::newRow(QByteArray("group box" + where).constData()) << 1 << at;
        QTest::newRow(QByteArray("list" + where).constData()) << 2 << at;
    }
}

void TestFrameStyle::everyEdgeAt150Percent()
{
    QFETCH(int, kind);
    QFETCH(QPoint, position);
    QWidget window;
    window.resize(240, 140);
    QWidget *framed = nullptr;
    if (kind == 0) {
        auto *frame = new QFrame(&window);
        frame->setFrameShape(QFrame::StyledPanel);
        framed = frame;
    } else if (kind == 1) {
        framed = new QGroupBox(&window);
    } else {
        framed = new QListWidget(&window);
    }
    framed->setGeometry(QRect(position, QSize(201, 101)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    const int background = qGray(image.pixel(2, 2));
    if (qEnvironmentVariableIsSet("FRAMESTYLE_DUMP"))
        image.save(QStringLiteral("/tmp/framestyle-%1-%2-%3.png")
                       .arg(kind)
                       .arg(position.x())
                       .arg(position.y()));

    // Each edge shows a line within two device pixels of where the frame's edge falls.
    const QRectF device(QPointF(position) * 1.5, QSizeF(201, 101) * 1.5);
    auto lineNear = [&](bool horizontal, qreal at) {
        const int middle = int(horizontal ? device.center().x() : device.center().y());
        for (int d = -2; d <= 2; ++d) {
            const int line = int(std::floor(at)) + d;
            const QPoint p = horizontal ? QPoint(middle, line) : QPoint(line, middle);
            if (image.rect().contains(p) && qGray(image.pixel(p)) < background - 12)
                return true;
        }
        return false;
    };
    QVERIFY2(lineNear(true, device.top()), "top");
    QVERIFY2(lineNear(true, device.bottom() - 1), "bottom");
    QVERIFY2(lineNear(false, device.left()), "left");
    QVERIFY2(lineNear(false, device.right() - 1), "right");
}

int main(int argc, char *argv[])
{
    // The scale is fixed when the application starts.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    TestFrameStyle test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_framestyle.moc"
