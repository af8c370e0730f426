/*
 * keepLayout reads the stored layout at once and hands it to restore. It then attaches a
 * LayoutKeeper as a child of owner. The keeper writes the layout from take to the INI file
 * whenever the owner's top-level window gets a Close event and when the application is about to
 * quit. Because the keeper is the owner's child, it is deleted with the owner and saves nothing
 * after that.
 */
#include "widgets/grid/LayoutStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QWidget>

namespace brindlo::ui {

namespace {

// Lives as the owner's child: saves the layout when the owner's window closes and when the program ends.
class LayoutKeeper : public QObject {
public:
    LayoutKeeper(QWidget& owner, QString file, QString key, std::function<grid::GridLayout()> take)
        : QObject(&owner), m_file(std::move(file)), m_key(std::move(key)), m_take(std::move(take)) {
        // When owner is itself its window, no filter is installed and only aboutToQuit triggers a
        // save.
        if (QWidget* window = owner.window(); window && window != &owner)
            window->installEventFilter(this);
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, [this] { save(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            save();
        // The filter never consumes the event, so the close goes ahead as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    void save() {
        QSettings settings(m_file, QSettings::IniFormat);
        grid::writeGridLayout(settings, m_key, m_take());
        // Flushes to disk at once.
        settings.sync();
    }

    QString m_file, m_key;
    std::function<grid::GridLayout()> m_take;
};

} // namespace

void keepLayout(QWidget& owner, const QString& settingsFile, const QString& key,
                std::function<grid::GridLayout()> take,
                const std::function<void(const grid::GridLayout&)>& restore) {
    {
        // The block closes this QSettings before the keeper exists and can write the same file.
        QSettings settings(settingsFile, QSettings::IniFormat);
        restore(grid::readGridLayout(settings, key));
    }
    new LayoutKeeper(owner, settingsFile, key, std::move(take));
}

} // namespace brindlo::ui
