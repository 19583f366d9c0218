// Leaks on purpose, once in a paint event and once in a timer's handler, so
// that the sanitizer check can show it still reports leaks made in handlers
// of events that the platform delivers. It uses nothing of the suite.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

// Every block is written here and then forgotten, so that nothing the leak
// check scans still points at it.
void *volatile lastBlock = nullptr;

__attribute__((noinline)) void loseBlock(std::size_t size)
{
    void *block = std::malloc(size);
    std::memset(block, 0x5a, size);
    lastBlock = block;
    lastBlock = nullptr;
}

class LeakProbe : public QWidget
{
public:
    LeakProbe()
    {
        resize(120, 80);
        connect(&m_timer, &QTimer::timeout, this, &LeakProbe::timerTick);
        m_timer.start(20);
    }

    bool painted = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!painted) {
            painted = true;
            loseBlock(200);
        }
    }

private:
    void timerTick()
    {
        if (!m_ticked) {
            m_ticked = true;
            loseBlock(300);
        }
        if (painted)
            QApplication::quit();
    }

    QTimer m_timer;
    bool m_ticked = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LeakProbe probe;
    probe.show();
    // No paint within ten seconds: fail without the leak that is looked for.
    QTimer::singleShot(10000, &app, [] { QApplication::exit(3); });
    return app.exec();
}
