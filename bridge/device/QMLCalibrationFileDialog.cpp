#include "device/QMLCalibrationFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWindow>

QMLCalibrationFileDialog::QMLCalibrationFileDialog(QObject* p_parent) : QObject(p_parent) {}

QMLCalibrationFileDialog::~QMLCalibrationFileDialog()
{
    if (m_dialog) {
        m_dialog->hide();
        discardDialog();
    }
}

QString QMLCalibrationFileDialog::title() const
{
    return m_title;
}

void QMLCalibrationFileDialog::setTitle(const QString& p_title)
{
    if (p_title == m_title)
        return;
    m_title = p_title;
    if (m_dialog)
        m_dialog->setWindowTitle(m_title);
    emit titleChanged();
}

bool QMLCalibrationFileDialog::visible() const
{
    return m_dialog && m_dialog->isVisible();
}

void QMLCalibrationFileDialog::open()
{
    if (visible()) {
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    discardDialog();

    // A new dialog at every opening: nothing of the last one (its folder, a name typed) is left.
    // The toolkit's own dialog rather than the desktop's, whose side bar cannot be hidden.
    auto* dialog = new QFileDialog(nullptr, m_title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // After the options: the dialog restores the folder of its last use when it builds itself.
    dialog->setDirectory(QDir::homePath());
    // The widget dialog keeps its list of places in a child of this name.
    if (auto* sideBar = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        sideBar->hide();
    connect(dialog, &QDialog::finished, this, &QMLCalibrationFileDialog::onFinished);
    m_dialog = dialog;

    // Above the program's window and blocking it, like the program's other dialogs.
    if (QWindow* owner = ownerWindow()) {
        dialog->winId();
        dialog->windowHandle()->setTransientParent(owner);
    }
    dialog->open();
    emit visibleChanged();
}

void QMLCalibrationFileDialog::onFinished(int p_result)
{
    // The closed dialog stays until the next opening: events may still be on their way to it.
    const QList<QUrl> urls = m_dialog->selectedUrls();
    emit visibleChanged();
    if (p_result == QDialog::Accepted && !urls.isEmpty())
        emit accepted(urls.first());
    else
        emit rejected();
}

void QMLCalibrationFileDialog::discardDialog()
{
    if (!m_dialog)
        return;
    m_dialog->disconnect(this);
    // Later: this may run while the dialog emits (a handler of its answer opening it again or
    // destroying the page).
    m_dialog->deleteLater();
    m_dialog = nullptr;
}

QWindow* QMLCalibrationFileDialog::ownerWindow() const
{
    for (QObject* owner = parent(); owner; owner = owner->parent()) {
        if (auto* item = qobject_cast<QQuickItem*>(owner))
            return item->window();
        if (auto* window = qobject_cast<QWindow*>(owner))
            return window;
    }
    return nullptr;
}
