/*
 * Checks the numbered pictures in two forms: builtinPicture gives the plain pixmap, and iconById
 * wraps it in an icon that may come from the desktop theme instead. The cases compare the two with
 * each other and with the tables of sizes and pairs below. Theme settings are global to the
 * process, so initTestCase selects a theme that does not exist, and the one case that needs a real
 * theme switches back at its end. A picture added or resized needs its entry in these tables too.
 */
#include "builtinicons.h"
#include "testenv.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Converts to one fixed pixel format, so that two images can be compared directly whatever format
// their pixmaps had.
QImage imageOf(const QIcon &icon, const QSize &size, QIcon::State state)
{
    return icon.pixmap(size, QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Numbers per picture size.
const QList<QPair<QSize, QList<int>>> &sizeTable()
{
    static const QList<QPair<QSize, QList<int>>> table = {
        {{32, 32}, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23,
                    31, 32, 34, 37, 38, 39, 40, 41, 42, 43, 51, 52, 53, 54, 55, 61, 63, 64, 65, 66, 74, 78, 85}},
        {{48, 48}, {46, 56, 57, 60, 62, 72, 73, 86, 87, 88, 89, 90, 91}},
        {{64, 64}, {24, 33, 50, 68, 69, 71, 77, 82}},
        {{128, 128}, {44, 45, 49}},
        {{34, 34}, {27, 28, 58}},
        {{21, 17}, {17, 18}},
        {{32, 31}, {35, 36}},
        {{22, 22}, {25}},
        {{35, 34}, {26}},
        {{16, 16}, {29}},
        {{33, 34}, {30}},
        {{129, 92}, {47}},
        {{53, 52}, {48}},
        {{57, 55}, {59}},
        {{29, 32}, {67}},
        {{64, 63}, {70}},
        {{38, 38}, {75}},
        {{78, 86}, {76}},
        {{51, 32}, {79}},
        {{32, 28}, {80}},
        {{96, 96}, {81}},
        {{19, 32}, {83}},
        {{64, 44}, {84}},
    };
    return table;
}

// Numbers with a second picture, which iconById shows in the Off state. The sizes case also checks
// that the other numbers in the size table have none.
const QList<int> pairs = {8, 33, 56, 60, 61, 73, 85};

} // namespace

// The numbered pictures: the table's extent, sizes, On/Off pairs and the
// desktop theme taking precedence where it has the named icon.
class TstBuiltinIcons : public QObject
{
    Q_OBJECT

    QTemporaryDir themes;

    void useTheme(const QString &name)
    {
        // The search path is set to the temporary folder alone, so themes installed on the machine
        // cannot change the result.
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(name);
    }

private slots:
    void initTestCase()
    {
        // A small desktop theme holding only "document-save" at 22 pixels.
        QVERIFY(QDir(themes.path()).mkpath("TestTheme/22x22/actions"));
        QFile index(themes.filePath("TestTheme/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Qt finds an icon only through this index: the folder must be listed under Directories
        // and have a section of its own with its size.
        index.write("[Icon Theme]\nName=TestTheme\nDirectories=22x22/actions\n\n"
                    "[22x22/actions]\nSize=22\nContext=Actions\nType=Fixed\n");
        index.close();
        QImage save(22, 22, QImage::Format_ARGB32);
        // One plain colour makes the theme's picture recognisable from a single pixel.
        save.fill(Qt::magenta);
        QVERIFY(save.save(themes.filePath("TestTheme/22x22/actions/document-save.png")));
        useTheme("NoSuchTheme");
    }

    void outsideTheTable_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("92") << 92;
        QTest::newRow("-1") << -1;
        QTest::newRow("1000") << 1000;
        // Would catch a range check that negates the number, since the smallest int stays
        // negative.
        QTest::newRow("most negative") << int(0x80000000);
    }
    void outsideTheTable()
    {
        QFETCH(int, number);
        QVERIFY(iconById(number).isNull());
        QVERIFY(iconById(number, true).isNull());
        QVERIFY(builtinPicture(number).isNull());
    }

    void sizes()
    {
        QSet<int> seen;
        for (const auto &row : sizeTable()) {
            for (int number : row.second) {
                // Guards the table itself: a number listed under two sizes is reported here.
                QVERIFY2(!seen.contains(number), qPrintable(QString::number(number)));
                seen << number;
                const QPixmap picture = builtinPicture(number);
                QCOMPARE(picture.size(), row.first);
                // Without a theme icon the icon offers exactly the built-in size.
                QCOMPARE(iconById(number).availableSizes(), QList<QSize>{row.first});
                const QPixmap second = builtinPicture(number, true);
                // The second picture must exist exactly for the numbers in pairs, so a missing one
                // fails as well as a surplus one.
                QCOMPARE(second.isNull(), !pairs.contains(number));
                if (!second.isNull())
                    QCOMPARE(second.size(), row.first);
                // Something is drawn.
                const QImage image = picture.toImage();
                int opaque = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        opaque += qAlpha(image.pixel(x, y)) > 0;
                // More than a twentieth of the pixels must not be fully transparent: for 32 x 32
                // that is more than 51 of 1024.
                QVERIFY2(opaque > image.width() * image.height() / 20, qPrintable(QString::number(number)));
            }
        }
        // The numbers in the table run from 0 to 91 and none is repeated, so 92 of them leave no
        // gap.
        QCOMPARE(seen.size(), 92);
    }

    void onOffPairs()
    {
        for (int number : pairs) {
            // Asking for the picture's own size avoids scaling, which would spoil the exact
            // comparison of pixels.
            const QSize size = builtinPicture(number).size();
            const QIcon both = iconById(number);
            const QImage on = imageOf(both, size, QIcon::On);
            const QImage off = imageOf(both, size, QIcon::Off);
            QCOMPARE(on, builtinPicture(number).toImage().convertToFormat(QImage::Format_ARGB32));
            QCOMPARE(off, builtinPicture(number, true).toImage().convertToFormat(QImage::Format_ARGB32));
            // Without this check, a pair made of the same picture twice would pass the comparisons
            // above.
            QVERIFY2(on != off, qPrintable(QString::number(number)));
            const QIcon single = iconById(number, true);
            // With the second argument true, the icon shows its first picture in both states, so
            // Off now equals On.
            QCOMPARE(imageOf(single, size, QIcon::On), on);
            QCOMPARE(imageOf(single, size, QIcon::Off), on);
        }
        // Without a second picture single changes nothing.
        const QSize size(64, 64);
        // 77 is 64 x 64 and not among the pairs, so both the argument and the state must leave the
        // image unchanged.
        QCOMPARE(imageOf(iconById(77, true), size, QIcon::Off), imageOf(iconById(77), size, QIcon::Off));
        QCOMPARE(imageOf(iconById(77), size, QIcon::On), imageOf(iconById(77), size, QIcon::Off));
    }

    void themeFirst()
    {
        useTheme("TestTheme");
        const QIcon themed = iconById(25);
        QCOMPARE(themed.name(), QStringLiteral("document-save"));
        // The theme's file is 22 x 22 like the request, so the pixel near the middle arrives
        // unscaled and keeps its exact colour.
        QCOMPARE(imageOf(themed, QSize(22, 22), QIcon::Off).pixel(11, 11), QColor(Qt::magenta).rgba());
        // An entry without a theme name never asks the theme.
        QVERIFY(iconById(22).name().isEmpty());
        // Theme entries the theme lacks fall back to the built-in picture.
        QCOMPARE(iconById(26).availableSizes(), QList<QSize>{QSize(35, 34)});

        // Also puts back the setting from initTestCase, which other cases rely on for built-in
        // sizes.
        useTheme("NoSuchTheme");
        const QIcon builtin = iconById(25);
        QCOMPARE(builtin.availableSizes(), QList<QSize>{QSize(22, 22)});
        // The size alone proves little, as both pictures are 22 x 22; the colour shows that the
        // icon fetched under the earlier theme is not handed out again.
        QVERIFY(imageOf(builtin, QSize(22, 22), QIcon::Off).pixel(11, 11) != QColor(Qt::magenta).rgba());
    }
};

TAVIX_TEST_MAIN(TstBuiltinIcons)
#include "tst_builtinicons.moc"
