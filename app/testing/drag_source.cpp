// The other program of the drop tests: a small window that starts a drag of the files
// named on its command line when the left button goes down in it. It prints "ready"
// once shown, "action N" each time the window under the pointer changes its answer, and
// "ended N" with the drop action the drag ended in. It keeps running until it is ended:
// the target reads the dropped data from it after the drop.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void say(const char* what, int value)
{
    std::printf("%s %d\n", what, value);
    std::fflush(stdout);
}

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls))
    {
        setWindowTitle("korvell-drag-source");
        resize(160, 100);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || started_)
            return;
        started_ = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(urls_);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction a) { say("action", int(a)); });
        const Qt::DropAction ended = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        say("ended", int(ended));
    }

private:
    QList<QUrl> urls_;
    bool started_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    DragSource window(urls);
    window.show();
    QTimer::singleShot(0, &window, [] { say("ready", 0); });
    return app.exec();
}
