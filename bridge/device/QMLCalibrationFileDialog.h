#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFileDialog;
class QWindow;

// The dialog in which the user picks a microphone maker's calibration file, for QML
// (CalibrationFileDialog in EngineAPI 1.0): the toolkit's own widget dialog, the same on every
// platform, without its side bar of places, for one existing file, in the user's home folder at
// every opening. It is window-modal over the window of the item it belongs to and never runs a
// loop of its own: measuring goes on while it is open.
//
// The dialog of QtQuick.Dialogs cannot be used for this: where it shows the toolkit's widget
// dialog (the desktop) it ignores the request for no side bar, and it opened in the working
// folder unless the folder was set again after every opening.
class QMLCalibrationFileDialog : public QObject
{
    Q_OBJECT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit QMLCalibrationFileDialog(QObject* p_parent = nullptr);
    // Closes a dialog still open without a signal: whoever would have taken the answer is gone.
    ~QMLCalibrationFileDialog() override;

    QString title() const;
    void setTitle(const QString& p_title);
    bool visible() const;

    // Shows the dialog and returns at once; accepted or rejected follows when the user closes
    // it. Brings the dialog to the front when it is already open.
    Q_INVOKABLE void open();

signals:
    void titleChanged();
    void visibleChanged();
    // The user chose an existing file.
    void accepted(const QUrl& p_fileUrl);
    // The user closed the dialog without a file.
    void rejected();

private:
    void onFinished(int p_result);
    // Lets the dialog of the last opening go, without its answer.
    void discardDialog();
    // The window the dialog belongs to: that of the QML item holding this object, if any.
    QWindow* ownerWindow() const;

    QString m_title;
    QPointer<QFileDialog> m_dialog;
};
