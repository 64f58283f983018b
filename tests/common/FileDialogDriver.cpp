#include "FileDialogDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>

namespace FileDialogDriver {

namespace {
QPushButton* button(QFileDialog& p_dialog, QDialogButtonBox::StandardButton p_which)
{
    auto* buttons = p_dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return buttons ? buttons->button(p_which) : nullptr;
}
} // namespace

QFileDialog* shown()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool sideBarVisible(const QFileDialog& p_dialog)
{
    // The widget dialog keeps its list of places in a child of this name.
    const auto* sideBar = p_dialog.findChild<QWidget*>(QStringLiteral("sidebar"));
    return sideBar && sideBar->isVisible();
}

QString fileModeName(const QFileDialog& p_dialog)
{
    return QString::fromLatin1(QMetaEnum::fromType<QFileDialog::FileMode>().valueToKey(p_dialog.fileMode()));
}

QString typedName(const QFileDialog& p_dialog)
{
    const auto* nameField = p_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return nameField ? nameField->text() : QString();
}

bool type(QFileDialog& p_dialog, const QString& p_text)
{
    auto* nameField = p_dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QWindow* window = p_dialog.windowHandle();
    if (!nameField || !window)
        return false;
    nameField->clear();
    nameField->setFocus();
    // Through the window, as typed keys come: the completion list the typing opens passes them on
    // to the field.
    for (const QChar character : p_text)
        QTest::keyClick(window, character.toLatin1());
    // The list leaves with Escape, as the user closes it before pressing a button.
    if (QApplication::activePopupWidget())
        QTest::keyClick(window, Qt::Key_Escape);
    return nameField->text() == p_text && !QApplication::activePopupWidget();
}

bool accept(QFileDialog& p_dialog)
{
    QPushButton* acceptButton = button(p_dialog, QDialogButtonBox::Open);
    if (!acceptButton || !acceptButton->isEnabled())
        return false;
    QTest::mouseClick(acceptButton, Qt::LeftButton);
    return true;
}

bool choose(QFileDialog& p_dialog, const QString& p_path)
{
    return type(p_dialog, p_path) && accept(p_dialog);
}

bool cancel(QFileDialog& p_dialog)
{
    QPushButton* cancelButton = button(p_dialog, QDialogButtonBox::Cancel);
    if (!cancelButton)
        return false;
    QTest::mouseClick(cancelButton, Qt::LeftButton);
    return true;
}

} // namespace FileDialogDriver
