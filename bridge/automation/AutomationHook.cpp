/*
 * Lets a test drive the running program over a local socket whose path comes from an environment
 * variable. attachIfRequested builds the hook only when that variable is set and the socket's
 * folder is private. The hook then takes every connection, and each line a client sends is one
 * JSON request answered by one compact JSON line holding ok with either value or error. Requests
 * are answered from the event loop's queue. answer needs the main window that the engine reported
 * through objectCreated. It grabs images, handles message boxes and the widget file dialog, types
 * keys, and finds objects by slash-separated names in the window's object and item trees, to
 * report on them, read them or click them.
 */
#include "automation/AutomationHook.h"

#include "logging/MainAppCategory.h"
#include "singleinstance/PrivateFolder.h"

#include <QApplication>
#include <QColor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <deque>

namespace {

QJsonObject failure(const QString& p_error)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), p_error}};
}

// A success always carries value; the default QJsonValue is a JSON null.
QJsonObject success(const QJsonValue& p_value = QJsonValue())
{
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("value"), p_value}};
}

// Only a folder of this user's that nobody else can enter keeps other users away from the socket
// (root can write anywhere: the owner counts, not whether the folder can be written).
bool privateFolder(const QString& p_socketPath)
{
    return PrivateFolder::check(QFileInfo(p_socketPath).absolutePath()).isEmpty();
}

// Turns what a property read gives into JSON. A colour becomes #AARRGGBB, so opaque red reads
// "#ffff0000". A URL becomes its text. A QObject is named by its objectName rather than by its
// pointer. Everything else goes through QJsonValue::fromVariant.
QJsonValue toJson(const QVariant& p_value)
{
    if (p_value.userType() == QMetaType::QColor)
        return p_value.value<QColor>().name(QColor::HexArgb);
    if (p_value.userType() == QMetaType::QUrl)
        return p_value.toUrl().toString();
    if (QObject* object = qvariant_cast<QObject*>(p_value))
        return object->objectName();
    return QJsonValue::fromVariant(p_value);
}

// Only these four names are known; any other gives Key_unknown, which the key command refuses.
Qt::Key keyNamed(const QString& p_name)
{
    if (p_name == QLatin1String("Return"))
        return Qt::Key_Return;
    if (p_name == QLatin1String("Escape"))
        return Qt::Key_Escape;
    if (p_name == QLatin1String("Tab"))
        return Qt::Key_Tab;
    if (p_name == QLatin1String("Backspace"))
        return Qt::Key_Backspace;
    return Qt::Key_unknown;
}

} // namespace

void AutomationHook::attachIfRequested(QQmlApplicationEngine& p_engine)
{
    // An unset or empty variable means no hook at all, so the program runs without a socket.
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return;
    if (!privateFolder(path)) {
        qCCritical(mainapp, "Automation refused: the folder of %s is not private", qUtf8Printable(path));
        return;
    }
    // Parented to the engine, so the hook lives and dies with it; nothing else keeps the pointer.
    new AutomationHook(p_engine, path);
}

AutomationHook::AutomationHook(QQmlApplicationEngine& p_engine, const QString& p_path)
    : QObject(&p_engine), m_engine(p_engine)
{
    // Every QQuickWindow the engine creates replaces m_window, so the last one created is the one
    // answered for. Until one exists, answer refuses every request.
    connect(&p_engine, &QQmlApplicationEngine::objectCreated, this, [this](QObject* p_object, const QUrl&) {
        if (auto* window = qobject_cast<QQuickWindow*>(p_object))
            m_window = window;
    });
    m_server = new QLocalServer(this);
    // Limits connections to the user who owns the server, on top of the private folder.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a socket left at the path by an earlier run, which would otherwise make listen fail.
    QLocalServer::removeServer(p_path);
    if (!m_server->listen(p_path)) {
        qCCritical(mainapp, "Automation: cannot listen on %s", qUtf8Printable(p_path));
        return;
    }
    qCInfo(mainapp, "Automation listening on %s (test use only)", qUtf8Printable(p_path));
    // Connected only after listen succeeds; a hook that could not listen stays without
    // connections.
    connect(m_server, &QLocalServer::newConnection, this, &AutomationHook::onNewConnection);
}

void AutomationHook::onNewConnection()
{
    // Drains every pending connection at once, since one signal can stand for several. Each socket
    // deletes itself when its client goes away.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void AutomationHook::onReadyRead(QLocalSocket* p_socket)
{
    // The socket may be deleted before the queued call runs; the QPointer then reads null and
    // answerLines does nothing.
    QPointer<QLocalSocket> socket(p_socket);
    // Answered from the event loop's own queue, not inside the socket notifier's activation: a
    // click runs a nested event loop (the toolkit delivers what the click caused), and a file
    // dialog opened by a click answered in there froze the program on its first opening: once the
    // request returned, Qt's GLib dispatcher activated the dialog's inotify notifier with nothing
    // to read, and Qt's inotify watcher then blocked in a read of 0 bytes until the next change in
    // a watched folder. Clicks that come from the display never run inside that activation.
    QMetaObject::invokeMethod(
        this, [this, socket] { answerLines(socket); }, Qt::QueuedConnection);
}

void AutomationHook::answerLines(QPointer<QLocalSocket> p_socket)
{
    QPointer<QLocalSocket> socket(p_socket);
    // Only complete lines are answered. A request split across reads waits until its newline
    // arrives.
    while (socket && socket->canReadLine()) {
        QJsonParseError error{};
        const QJsonDocument request = QJsonDocument::fromJson(socket->readLine(), &error);
        // A line that does not parse to a JSON object still gets a reply, so the client never
        // waits on it.
        const QJsonObject reply =
            request.isObject() ? answer(request.object()) : failure(QStringLiteral("not a JSON object"));
        // The request may have ended the connection (a click that quits).
        if (!socket)
            return;
        // One compact reply per line, flushed at once so the client can read it before the next
        // request.
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QJsonObject AutomationHook::answer(const QJsonObject& p_request)
{
    if (!m_window)
        return failure(QStringLiteral("no main window"));
    const QString command = p_request.value(QStringLiteral("cmd")).toString();
    const QString itemName = p_request.value(QStringLiteral("item")).toString();

    // grab writes a PNG or other image, chosen by the path's suffix, creating its folder first.
    // With screen set, the whole screen is taken instead of the main window.
    if (command == QLatin1String("grab")) {
        const QString path = p_request.value(QStringLiteral("path")).toString();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The whole screen shows the program's other windows too (a message box).
        const QImage image = p_request.value(QStringLiteral("screen")).toBool()
                                 ? m_window->screen()->grabWindow(0).toImage()
                                 : m_window->grabWindow();
        return image.save(path) ? success() : failure(QStringLiteral("image not saved"));
    }
    // messageBox reports the first visible box without touching it; a missing box is a success
    // with shown false. closeMessageBox clicks the box's default button and fails when there is no
    // box or no default button.
    if (command == QLatin1String("messageBox") || command == QLatin1String("closeMessageBox")) {
        QMessageBox* box = shownMessageBox();
        if (command == QLatin1String("messageBox")) {
            if (!box)
                return success(QJsonObject{{QStringLiteral("shown"), false}});
            return success(QJsonObject{{QStringLiteral("shown"), true},
                                       {QStringLiteral("title"), box->windowTitle()},
                                       {QStringLiteral("text"), box->text()}});
        }
        if (!box || !box->defaultButton())
            return failure(QStringLiteral("no message box"));
        QTest::mouseClick(box->defaultButton(), Qt::LeftButton);
        return success();
    }
    if (command == QLatin1String("fileDialog"))
        return fileDialog(p_request);
    if (command == QLatin1String("type")) {
        // Each character is one key click with the character as its text. An ASCII letter or digit
        // also gets the matching key code of its upper case: "a" gives Qt::Key_A with text "a".
        // Every other character goes as Key_unknown carrying only its text.
        for (const QChar character : p_request.value(QStringLiteral("text")).toString()) {
            const QChar upper = character.toUpper();
            const Qt::Key key = upper.unicode() < 128 && upper.isLetterOrNumber() ? Qt::Key(upper.unicode())
                                                                                  : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, m_window, key, QString(character), Qt::NoModifier);
        }
        return success();
    }
    if (command == QLatin1String("key")) {
        const Qt::Key key = keyNamed(p_request.value(QStringLiteral("key")).toString());
        if (key == Qt::Key_unknown)
            return failure(QStringLiteral("unknown key"));
        QTest::keyClick(m_window, key);
        return success();
    }

    QObject* object = nullptr;
    // A request with context acts on the engine's context property of that name instead of an
    // item. item is then used only in messages.
    if (p_request.contains(QStringLiteral("context"))) {
        const QString name = p_request.value(QStringLiteral("context")).toString();
        object = qvariant_cast<QObject*>(m_engine.rootContext()->contextProperty(name));
        if (!object)
            return failure(QStringLiteral("no context object ") + name);
    } else {
        bool ambiguous = false;
        // Items are found by name below the main window; an empty name means the window itself.
        object = findItem(itemName, ambiguous);
        // A name that several objects bear would act on whichever is met first: the request
        // must say which one, by the name of an object it lies in.
        if (ambiguous)
            return failure(QStringLiteral("more than one object named ") + itemName +
                           QStringLiteral(": name one by an object it lies in (a/b)"));
        if (!object) {
            // For item, a missing object is an answer (exists false) rather than a failure, so a
            // test can wait for an item to appear.
            if (command == QLatin1String("item"))
                return success(QJsonObject{{QStringLiteral("exists"), false}});
            return failure(QStringLiteral("no item named ") + itemName);
        }
    }

    if (command == QLatin1String("item")) {
        // Objects that are not Quick items have no enabled state and report enabled true; visible
        // comes from the property, which reads false where there is none.
        auto* item = qobject_cast<QQuickItem*>(object);
        return success(QJsonObject{{QStringLiteral("exists"), true},
                                   {QStringLiteral("visible"), object->property("visible").toBool()},
                                   {QStringLiteral("enabled"), item ? item->isEnabled() : true}});
    }
    if (command == QLatin1String("read")) {
        QVariant value = QVariant::fromValue(object);
        // Follows a dotted path of properties, each step needing a QObject that has that property,
        // declared or dynamic. For "model.count" the object's model must hold an object, whose
        // count is returned through toJson.
        for (const QString& part : p_request.value(QStringLiteral("path")).toString().split('.')) {
            QObject* current = qvariant_cast<QObject*>(value);
            if (!current)
                return failure(QStringLiteral("no object before ") + part);
            if (current->metaObject()->indexOfProperty(part.toLatin1().constData()) < 0 &&
                !current->dynamicPropertyNames().contains(part.toLatin1()))
                return failure(QStringLiteral("no property ") + part);
            value = current->property(part.toLatin1().constData());
        }
        return success(toJson(value));
    }
    QString error;
    if (command == QLatin1String("click"))
        return clickAtCentre(object, error) ? success() : failure(error);
    // Asks the dialog for the button object of the standard button numbered in the request, then
    // clicks it like any item. A dialog without that method is refused, and so is one that returns
    // no button.
    if (command == QLatin1String("dialogButton")) {
        // The dialogs' standardButton(QPlatformDialogHelper::StandardButton) gives the button.
        const int index = object->metaObject()->indexOfMethod(
            QMetaObject::normalizedSignature("standardButton(QPlatformDialogHelper::StandardButton)")
                .constData());
        if (index < 0)
            return failure(QStringLiteral("not a dialog: ") + itemName);
        const QMetaMethod method = object->metaObject()->method(index);
        QObject* button = nullptr;
        int which = p_request.value(QStringLiteral("button")).toInt();
        if (!method.invoke(object, Qt::DirectConnection, QGenericReturnArgument(method.typeName(), &button),
                           QGenericArgument(method.parameterTypes().value(0).constData(), &which)))
            return failure(QStringLiteral("no answer from the dialog ") + itemName);
        if (!button)
            return failure(QStringLiteral("the dialog has no such button"));
        return clickAtCentre(button, error) ? success() : failure(error);
    }
    return failure(QStringLiteral("unknown command ") + command);
}

bool AutomationHook::clickAtCentre(QObject* p_object, QString& p_error)
{
    // Only a visible Quick item of the main window can be clicked; items of other windows are
    // refused.
    auto* item = qobject_cast<QQuickItem*>(p_object);
    if (!item) {
        p_error = QStringLiteral("not an item");
        return false;
    }
    if (!item->isVisible() || item->window() != m_window) {
        p_error = QStringLiteral("not visible in the main window: ") + item->objectName();
        return false;
    }
    // The click goes to the window at the item's centre in scene coordinates, so whatever item
    // lies on top at that point receives it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

QJsonObject AutomationHook::fileDialog(const QJsonObject& p_request)
{
    QFileDialog* dialog = nullptr;
    // The last visible QFileDialog among the top-level widgets is the one used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible())
            dialog = shown;
    }
    if (!dialog)
        return success(QJsonObject{{QStringLiteral("shown"), false}});
    // Only the widget dialog has these named children and a window handle; a native dialog is
    // refused.
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* nameField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    QPushButton* cancel = buttons ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    if (!nameField || !open || !cancel || !dialog->windowHandle())
        return failure(QStringLiteral("not the toolkit's file dialog"));
    // cancel wins over every other field of the request.
    if (p_request.value(QStringLiteral("cancel")).toBool()) {
        QTest::mouseClick(cancel, Qt::LeftButton);
        return success();
    }
    const QString path = p_request.value(QStringLiteral("path")).toString();
    if (!path.isEmpty()) {
        // Typed into the name field through the dialog's window, as keys come.
        nameField->clear();
        nameField->setFocus();
        for (const QChar character : path)
            QTest::keyClick(dialog->windowHandle(), character.toLatin1());
        // A completion popup opened by the typing is closed with Escape, so it does not catch the
        // Open click.
        if (QApplication::activePopupWidget())
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        // The field must read exactly the path typed, or the request fails before anything is
        // opened.
        if (nameField->text() != path)
            return failure(QStringLiteral("the name field reads ") + nameField->text());
    }
    // open defaults to true when a path was given. {"path": "/tmp/a.csv"} types and opens,
    // {"path": ..., "open": false} only types, and {} reports the dialog's title and folder.
    if (p_request.value(QStringLiteral("open")).toBool(!path.isEmpty())) {
        if (!open->isEnabled())
            return failure(QStringLiteral("Open is disabled for ") + nameField->text());
        QTest::mouseClick(open, Qt::LeftButton);
        return success();
    }
    if (!path.isEmpty())
        return success();
    return success(QJsonObject{{QStringLiteral("shown"), true},
                               {QStringLiteral("title"), dialog->windowTitle()},
                               {QStringLiteral("folder"), dialog->directory().absolutePath()}});
}

QMessageBox* AutomationHook::shownMessageBox()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

QObject* AutomationHook::findItem(const QString& p_name, bool& p_ambiguous) const
{
    p_ambiguous = false;
    if (p_name.isEmpty())
        return m_window;
    QObject* found = m_window;
    // Each slash-separated part must match exactly one object below the previous match. For
    // "page/button" there must be one "page" under the window and one "button" under that page.
    // Two matches at any step mark the name ambiguous, and none ends the search.
    for (const QString& part : p_name.split('/')) {
        const QList<QObject*> named = findObjects(found, part);
        if (named.size() > 1)
            p_ambiguous = true;
        if (named.size() != 1)
            return nullptr;
        found = named.first();
    }
    return found;
}

// Every object of that name below the root, over both trees, the objects' and the items' (a
// view's delegates have no object parent; the window's other top-level windows, the audience's,
// are objects of the window's items).
QList<QObject*> AutomationHook::findObjects(QObject* p_root, const QString& p_name) const
{
    // Breadth-first walk from the root. The seen set keeps an object that is both a child object
    // and a child item from being visited twice.
    QList<QObject*> named;
    std::deque<QObject*> queue{p_root};
    QSet<QObject*> seen{p_root};
    auto visit = [&](QObject* p_object) {
        if (p_object && !seen.contains(p_object)) {
            seen.insert(p_object);
            queue.push_back(p_object);
        }
    };
    while (!queue.empty()) {
        QObject* object = queue.front();
        queue.pop_front();
        // The root never matches itself, so a part does not find the object it was searched from.
        if (object != p_root && object->objectName() == p_name)
            named << object;
        for (QObject* child : object->children())
            visit(child);
        if (auto* item = qobject_cast<QQuickItem*>(object)) {
            for (QQuickItem* child : item->childItems())
                visit(child);
        }
    }
    return named;
}
