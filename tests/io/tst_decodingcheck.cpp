#include "decodingcheck.h"
#include "testenv.h"

#include <QTextCodec>
#include <QtTest>

// The ISO-2022-JP family read past its converter: the text the check hands
// on is the one the standard decoders read, line by line as the registration
// reader decodes, and byte by byte so that every piece boundary falls inside
// an escape sequence or a character once.
class TstDecodingCheck : public QObject
{
    Q_OBJECT

    // The text of bytes decoded in pieces of at most step bytes that end at
    // the latest after a line feed; a null text when the check finds bytes
    // not valid in the encoding.
    static QString decoded(QTextCodec *codec, const QByteArray &bytes, int step)
    {
        DecodingCheck check(codec);
        QTextCodec::ConverterState state;
        QString text(QLatin1String(""));
        for (int at = 0; at < bytes.size();) {
            const int lineEnd = bytes.indexOf('\n', at);
            const int end = qMin(lineEnd < 0 ? bytes.size() : lineEnd + 1, at + step);
            const QString piece = check.decode(bytes.constData() + at, end - at, state);
            if (state.invalidChars > 0 || check.invalidAt(piece, bytes.constData() + at, end - at) >= 0)
                return QString();
            text += piece;
            at = end;
        }
        return check.cutAtEnd(state) ? QString() : text;
    }

private slots:
    void iso2022jp_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString twice = QStringLiteral("\u4e9c%1\u4e9c");
        QTest::newRow("tab between two-byte characters")
            << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B0!\t0!\x1b(B") << twice.arg(QLatin1Char('\t'));
        QTest::newRow("two-byte characters over a line break")
            << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B0!\n0!\x1b(B") << twice.arg(QLatin1Char('\n'));
        QTest::newRow("-1: two-byte characters over a line break")
            << QByteArray("ISO-2022-JP-1") << QByteArray("\x1b$B0!\n0!\x1b(B") << twice.arg(QLatin1Char('\n'));
        QTest::newRow("-2: two-byte characters over a line break")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b$B0!\n0!\x1b(B") << twice.arg(QLatin1Char('\n'));
        QTest::newRow("-2: tab between two-byte characters")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b$B0!\t0!\x1b(B") << twice.arg(QLatin1Char('\t'));
        QTest::newRow("-1: JIS X 0212 over a line break")
            << QByteArray("ISO-2022-JP-1") << QByteArray("\x1b$(D0!\r\n0!\x1b(B")
            << QStringLiteral("\u4e02\r\n\u4e02");
        QTest::newRow("-2: a single-shift set over a line break")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b.A\x1bNA\n\x1bNA") << QStringLiteral("\u00c1\n\u00c1");
        QTest::newRow("-2: an escape sequence after an escape sequence")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b$B0!\x1b(B\x1b$A0!\x1b(B")
            << QStringLiteral("\u4e9c\u554a");
        QTest::newRow("tab inside a two-byte character")
            << QByteArray("ISO-2022-JP") << QByteArray("\x1b$B0\t!\x1b(B") << QString();
        QTest::newRow("an escape sequence of -1")
            << QByteArray("ISO-2022-JP") << QByteArray("\x1b$(D0!\x1b(B") << QString();
        QTest::newRow("-1: an escape sequence of -2")
            << QByteArray("ISO-2022-JP-1") << QByteArray("\x1b$A0!\x1b(B") << QString();
        QTest::newRow("-2: a single shift without its set")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1bNA") << QString();
        QTest::newRow("-2: a single shift cut at the end")
            << QByteArray("ISO-2022-JP-2") << QByteArray("\x1b.A\x1bN") << QString();
    }
    void iso2022jp()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTextCodec *converter = QTextCodec::codecForName(codec);
        QVERIFY(converter);
        QCOMPARE(decoded(converter, bytes, bytes.size()), text);
        QCOMPARE(decoded(converter, bytes, 1), text);
    }
};

TAVIX_TEST_MAIN_CORE(TstDecodingCheck)
#include "tst_decodingcheck.moc"
