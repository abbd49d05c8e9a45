/*
 * Draws a CGradientProgressCtrl off screen and compares its pixels with colours worked out from
 * the x position. Apart from the last test, which only reads properties back, each test sets up
 * fresh bars, hands them to paint() and examines the image that comes back. paint() also fixes the
 * size, and the expected band at each x holds for that width only. Colours that must not appear
 * are found by counting the pixels that differ from the one allowed colour.
 */
#include <QImage>
#include <QPalette>
#include <QtTest>

#include "widgets/CGradientProgressCtrl.h"

namespace {

// 510 pixels wide: with the default red-to-blue gradient there are 255 bands of exactly two
// pixels, band i being (255 - i, 0, i).
constexpr int kWidth = 510;
constexpr int kHeight = 24;

// grab() renders the widget without a window on screen. RGB32 makes every pixel opaque, so a pixel
// can be compared directly with QColor::rgb(), whose alpha is 255.
QImage paint(CGradientProgressCtrl& bar) {
    bar.setFixedSize(kWidth, kHeight);
    return bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Taken from the bar's own palette, so the expected colour follows whatever style the test runs
// under.
QRgb buttonFace(const CGradientProgressCtrl& bar) {
    return bar.palette().color(QPalette::Button).rgb();
}

// The number of pixels of the image that are not `colour`.
int pixelsOtherThan(const QImage& image, QRgb colour, QRect area = {}) {
    // The default argument is a null rectangle and stands for the whole image.
    if (area.isNull()) {
        area = image.rect();
    }
    int count = 0;
    // bottom() and right() of a QRect are inclusive, hence <=: a rectangle 100 wide from x = 0
    // ends at 99.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace

class GradientProgressTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endsShowOnlyButtonFace_data();
    void endsShowOnlyButtonFace();
    void halfwayShowsFirstHalfOfTheGradient();
    void gradientDoesNotStretchWithPosition();
    void equalColoursDrawNoBands();
    void percentageTextIsDrawnOnlyWhenAskedFor();
    void setRangeMovesPositionToLower();
};

void GradientProgressTest::endsShowOnlyButtonFace_data() {
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("position");
    QTest::newRow("0 of 0..100") << 0 << 100 << 0;
    QTest::newRow("100 of 0..100") << 0 << 100 << 100;
    QTest::newRow("below the range") << 10 << 100 << 5;
    QTest::newRow("above the range") << 0 << 100 << 150;
    // With lower equal to upper, a share of the range would have zero as its divisor.
    QTest::newRow("empty range") << 50 << 50 << 50;
}

void GradientProgressTest::endsShowOnlyButtonFace() {
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, position);
    CGradientProgressCtrl bar;
    bar.setBackgroundColor(QColor(10, 200, 30));  // not used outside the range
    // The range goes first because setRange() moves the position to the lower bound. In the other
    // order the row "100 of 0..100" would be painted at 0 and still pass.
    bar.setRange(lower, upper);
    bar.setPos(position);
    const QImage image = paint(bar);
    QCOMPARE(image.size(), QSize(kWidth, kHeight));
    QCOMPARE(pixelsOtherThan(image, buttonFace(bar)), 0);
}

void GradientProgressTest::halfwayShowsFirstHalfOfTheGradient() {
    CGradientProgressCtrl bar;
    const QColor background(10, 200, 30);
    bar.setBackgroundColor(background);
    // The range is the default 0..100, so the filled width is 510 * 50 / 100 = 255.
    bar.setPos(50);
    const QImage image = paint(bar);

    // Filled width 255: the band holding it (i = 127, pixels 254..255) is drawn whole, the rest
    // is background.
    for (int x = 0; x < 256; ++x) {
        // Two pixels share a band: x = 254 and x = 255 both give i = 127, the colour (128, 0,
        // 127).
        const int i = x / 2;
        QCOMPARE(QColor(image.pixel(x, kHeight / 2)), QColor(255 - i, 0, i));
    }
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(255, 0, 0));      // pure red at the left
    QCOMPARE(QColor(image.pixel(255, 0)), QColor(128, 0, 127));  // purple where it stops
    // The remaining 254 columns, 256 to 509, are checked over the full height.
    QCOMPARE(pixelsOtherThan(image, background.rgb(), QRect(256, 0, kWidth - 256, kHeight)), 0);
}

void GradientProgressTest::gradientDoesNotStretchWithPosition() {
    CGradientProgressCtrl quarter;
    quarter.setPos(25);
    CGradientProgressCtrl threeQuarters;
    threeQuarters.setPos(75);
    const QImage a = paint(quarter);
    const QImage b = paint(threeQuarters);
    // Both show the same colour at the same x wherever both are filled.
    for (int x = 0; x < kWidth / 4; ++x) {
        QCOMPARE(a.pixel(x, 1), b.pixel(x, 1));
    }
    // Three quarters fill about 382 pixels, so x = 380 is still inside the bar, in band 380 / 2 =
    // 190. The quarter bar ended near 127 and shows background there.
    QCOMPARE(QColor(b.pixel(380, 1)), QColor(255 - 190, 0, 190));
    QCOMPARE(a.pixel(380, 1), quarter.backgroundColor().rgb());
}

void GradientProgressTest::equalColoursDrawNoBands() {
    CGradientProgressCtrl bar;
    const QColor background(40, 50, 60);
    bar.setStartColor(QColor(0, 128, 0));
    bar.setEndColor(QColor(0, 128, 0));
    bar.setBackgroundColor(background);
    bar.setPos(50);
    const QImage image = paint(bar);
    // Even the filled half must show the background: with no step between the two colours there is
    // no band to draw.
    QCOMPARE(pixelsOtherThan(image, background.rgb()), 0);
}

void GradientProgressTest::percentageTextIsDrawnOnlyWhenAskedFor() {
    // Start and end colours one step apart give a single band: the bar is flat, so anything
    // else in the filled part is text.
    const QColor flat(200, 0, 0);
    const QColor textColour(255, 255, 255);
    // The background equals the start colour, so filled and unfilled parts look alike and the text
    // is the only thing that can differ.
    const auto render = [&](bool showPercent) {
        CGradientProgressCtrl bar;
        bar.setStartColor(flat);
        bar.setEndColor(QColor(201, 0, 0));
        bar.setBackgroundColor(flat);
        bar.setTextColor(textColour);
        bar.setShowPercent(showPercent);
        bar.setPos(50);
        return paint(bar);
    };
    const QImage without = render(false);
    const QImage with = render(true);
    QCOMPARE(pixelsOtherThan(without, flat.rgb()), 0);
    // Columns 215 to 294, around the middle, where the text is expected. The first 100 columns
    // must stay flat.
    const QRect centre(kWidth / 2 - 40, 0, 80, kHeight);
    QVERIFY(pixelsOtherThan(with, flat.rgb(), centre) > 0);
    QCOMPARE(pixelsOtherThan(with, flat.rgb(), QRect(0, 0, 100, kHeight)), 0);
    // Smoothed glyph edges blend with the bar, so one pixel of the exact text colour is enough.
    bool sawTextColour = false;
    for (int y = 0; y < kHeight && !sawTextColour; ++y) {
        for (int x = centre.left(); x <= centre.right(); ++x) {
            if (with.pixel(x, y) == textColour.rgb()) {
                sawTextColour = true;
                break;
            }
        }
    }
    QVERIFY(sawTextColour);
}

void GradientProgressTest::setRangeMovesPositionToLower() {
    CGradientProgressCtrl bar;
    QCOMPARE(bar.lower(), 0);
    QCOMPARE(bar.upper(), 100);
    QCOMPARE(bar.step(), 10);
    QCOMPARE(bar.startColor(), QColor(255, 0, 0));
    QCOMPARE(bar.endColor(), QColor(0, 0, 255));
    QCOMPARE(bar.textColor(), QColor(255, 255, 255));
    QCOMPARE(bar.backgroundColor(), bar.palette().color(QPalette::Button));
    QVERIFY(!bar.showPercent());

    // 70 lies inside the new range 20..200 as well, so a result of 20 shows a move to the lower
    // bound and not a clamp.
    bar.setPos(70);
    bar.setRange(20, 200);
    QCOMPARE(bar.position(), 20);
    QCOMPARE(bar.lower(), 20);
    QCOMPARE(bar.upper(), 200);
    QCOMPARE(bar.minimum(), 20);
    QCOMPARE(bar.maximum(), 200);
    QCOMPARE(bar.value(), 20);
    // 120 is above the default upper bound of 100, so this also shows that the new bound is in
    // force.
    bar.setPos(120);
    QCOMPARE(bar.value(), 120);
}

QTEST_MAIN(GradientProgressTest)
#include "widgets_gradientprogress_test.moc"
