#include "MessageBox.h"

#include <qpa/qplatformwindow.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

#if defined(Q_OS_WIN)

#include <windows.h>

namespace {

// The program's main window, if it is showing: the active window, or else the one shown window,
// which is a dialog on Windows (TForm1), never a tooltip or a popup.
QWidget* MainWindow() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = window->windowType();
    if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return window;
  }
  return nullptr;
}

}  // namespace

// Windows' own box: it sounds and looks as every other program's does, and owned by the main
// window it disables that window and has no taskbar button of its own.
void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QWidget* owner = MainWindow();
  MessageBoxW(owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr,
              reinterpret_cast<const wchar_t*>(text.utf16()),
              reinterpret_cast<const wchar_t*>(caption.utf16()),
              MB_OK | (icon == QMessageBox::Critical ? MB_ICONERROR : 0));
}

#else

namespace {

// Brings `box` back in front of the window it belongs to: sway, for one, raises and focuses
// whatever is clicked, the window a box blocks too, and gives a client no way to raise a window of
// its own. A window shown anew comes in front there as everywhere, so on Wayland the box is.
void BringBack(QWidget& box) {
  if (QGuiApplication::platformName().startsWith(u"wayland")) {
    QPlatformWindow* shown = box.windowHandle()->handle();
    shown->setVisible(false);
    shown->setVisible(true);
  }
  box.raise();
  box.activateWindow();
}

// Qt's box, made to show as Windows shows its own: a title bar with the caption and a close button
// alone, centred on the window it belongs to, and in front of it.
class OwnedMessageBox : public QMessageBox {
 public:
  OwnedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QWidget* owner)
      : QMessageBox(icon, caption, text, QMessageBox::Ok, owner) {
    setTextFormat(Qt::PlainText);  // messages may quote the user's text; never render it as HTML
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Qt makes a box wide enough for its caption beside Windows' one button; title bars here hold
    // an icon and up to three buttons, and KWin's drops the caption where it finds no room.
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addItem(new QSpacerItem(titleFont.horizontalAdvance(caption) + 9 * titleFont.height(), 0),
                  grid->rowCount(), 0, 1, grid->columnCount());
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
      if (focused != nullptr && focused != windowHandle() && isVisible()) BringBack(*this);
    });
  }

 protected:
  // Qt centres a box on its window with the box's frame still unknown, and on X11 it lands tens
  // of pixels off. A title bar here is as high as the window's own, which tells the box's frame;
  // until the box is shown Qt knows no frame of it, and places its inside where asked. Placed
  // before it shows, it never moves in sight. (Wayland compositors place it themselves.)
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QWidget* owner = parentWidget();
    if (owner == nullptr || event->spontaneous()) return;  // a box restored stays where it was
    const QRect ownerFrame = owner->frameGeometry();
    const QSize frame = size() + ownerFrame.size() - owner->size();
    QPoint place = ownerFrame.topLeft() + QPoint((ownerFrame.width() - frame.width()) / 2,
                                                 (ownerFrame.height() - frame.height()) / 2);
    // As Qt's own placement does, the whole box stays on the screen.
    const QRect screen = owner->screen()->availableGeometry();
    place.setX(std::clamp(place.x(), screen.left(),
                          std::max(screen.left(), screen.right() + 1 - frame.width())));
    place.setY(std::clamp(place.y(), screen.top(),
                          std::max(screen.top(), screen.bottom() + 1 - frame.height())));
    if (frameGeometry() == geometry()) place += owner->geometry().topLeft() - ownerFrame.topLeft();
    move(place);
  }
};

}  // namespace

void ShowMessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
  QPointer<QWidget> owner = QApplication::activeWindow();
  OwnedMessageBox(icon, caption, text, owner).exec();
  // Not every window manager hands activation back to the owner, and with it the owner's focus.
  if (owner) owner->activateWindow();
}

#endif

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > u'.') return message + u'.';
  return message;
}

void ShowErrorBox(const Exception& error) {
  ShowMessageBox(ErrorBoxText(QString::fromUtf8(error.what())),
                 QGuiApplication::applicationDisplayName(), QMessageBox::Critical);
}
