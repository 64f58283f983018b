#pragma once

#include <QObject>
#include <QPointer>

class QJsonObject;
class QLocalServer;
class QLocalSocket;
class QMessageBox;
class QQmlApplicationEngine;
class QQuickWindow;

// A way in for the test of the whole program, and for nothing else: inert unless the environment
// variable VELMIRA_AUTOMATION names a socket path whose folder only its owner may enter (mode
// 0700). The program then listens there for one JSON object per line and answers each with one
// line, {"ok":true,"value":...} or {"ok":false,"error":"..."}. Requests ("cmd"):
//   click      {"item"}               a left click at the centre of the item, as the mouse gives it
//   type       {"text"}               key presses of each character, to the item with the focus
//   key        {"key"}                one key: "Return", "Escape", "Tab" or "Backspace"
//   read       {"item"|"context", "path"}  a property, dotted path ("valueLabel.text")
//   item       {"item"}               exists, visible, enabled of the item
//   dialogButton {"item", "button"}   clicks a dialog's standard button (QPlatformDialogHelper value)
//   grab       {"path", "screen"}     saves an image of the main window (of the screen if "screen")
//   messageBox {}                     shown, title and text of an open message box
//   closeMessageBox {}                clicks the message box's default button
//   fileDialog {}                     shown, title and folder of an open file dialog
//   fileDialog {"path", "open"}       types the path into its name field, then presses Open unless
//                                     "open" is false; {"open": true} alone presses Open
//   fileDialog {"cancel": true}       presses its Cancel button
// "item" is an objectName searched in the main window (items and popups, dialogs included, and the
// windows it holds); "a/b" looks for b inside a; "" is the window itself. A name that more than one
// object bears is refused: the request names the one it means by an object it lies in. "context"
// names a context object (QMLAudio...).
class AutomationHook : public QObject
{
    Q_OBJECT

public:
    static constexpr char variable[] = "VELMIRA_AUTOMATION";

    // Listens when the variable is set and its folder is private; the engine owns the hook.
    static void attachIfRequested(QQmlApplicationEngine& p_engine);

private:
    AutomationHook(QQmlApplicationEngine& p_engine, const QString& p_path);

    void onNewConnection();
    void onReadyRead(QLocalSocket* p_socket);
    void answerLines(QPointer<QLocalSocket> p_socket);
    QJsonObject answer(const QJsonObject& p_request);

    static QMessageBox* shownMessageBox();
    static QJsonObject fileDialog(const QJsonObject& p_request);
    // The object of that name, or null with p_ambiguous set when several bear it.
    QObject* findItem(const QString& p_name, bool& p_ambiguous) const;
    QList<QObject*> findObjects(QObject* p_root, const QString& p_name) const;
    bool clickAtCentre(QObject* p_item, QString& p_error);

    QQmlApplicationEngine& m_engine;
    QLocalServer* m_server = nullptr;
    QPointer<QQuickWindow> m_window;
};
