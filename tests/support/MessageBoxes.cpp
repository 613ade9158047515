/*
 * Lets a test run code that opens modal message boxes and learn what they showed. A timer ticks
 * inside the event loop that a box runs while it blocks the action; on a tick AnswerBox looks for
 * a box, records it and presses OK, after which the action goes on. On Windows boxes are read as
 * native windows, elsewhere as Qt widgets, both into the same ShownMessageBox. The reading comes
 * before the press, since OK closes the box.
 */
#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

#if defined(Q_OS_WIN)

HWND Handle(const QWidget* window) { return reinterpret_cast<HWND>(window->winId()); }

QString WindowText(HWND window) {
  QString text(GetWindowTextLengthW(window), Qt::Uninitialized);
  // The + 1 is for the terminating null, which lands on the one QString keeps after its text.
  GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), int(text.size()) + 1);
  return text;
}

bool HasClass(HWND window, const wchar_t* name) {
  wchar_t found[32];
  return GetClassNameW(window, found, 32) > 0 && lstrcmpiW(found, name) == 0;
}

// A Windows message box is a dialog of the standard class, made on the thread that called it.
BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
  // TRUE goes on to the next window and FALSE stops, so the first visible dialog is taken.
  if (!IsWindowVisible(window) || !HasClass(window, L"#32770")) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

QMessageBox::Icon IconOf(HICON icon) {
  if (icon == nullptr) return QMessageBox::NoIcon;
  const std::pair<const wchar_t*, QMessageBox::Icon> systemIcons[] = {
      {IDI_ERROR, QMessageBox::Critical},
      {IDI_WARNING, QMessageBox::Warning},
      {IDI_INFORMATION, QMessageBox::Information},
      {IDI_QUESTION, QMessageBox::Question}};
  for (const auto& [name, kind] : systemIcons) {
    // System icons are shared: loading one again gives the same handle, so comparing handles tells
    // which it is.
    if (icon == LoadIconW(nullptr, name)) return kind;
  }
  return QMessageBox::NoIcon;
}

BOOL CALLBACK ReadControl(HWND control, LPARAM into) {
  auto* shown = reinterpret_cast<ShownMessageBox*>(into);
  if (!IsWindowVisible(control)) return TRUE;
  if (HasClass(control, L"Button")) shown->buttons.append(WindowText(control));
  if (HasClass(control, L"Static")) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0));
    // A text control has no icon and answers null; passing that on would reset an icon already
    // found to NoIcon.
    if (icon != nullptr) shown->icon = IconOf(icon);
  }
  return TRUE;
}

// Reads the system's box showing now, if any, and presses its OK button.
std::optional<ShownMessageBox> AnswerBox() {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&box));
  if (box == nullptr) return std::nullopt;
  const HWND owner = GetWindow(box, GW_OWNER);
  ShownMessageBox shown;
  shown.caption = WindowText(box);
  shown.text = WindowText(GetDlgItem(box, 0xFFFF));  // the text's control in every version
  shown.owner = owner ? QWidget::find(reinterpret_cast<WId>(owner)) : nullptr;
  shown.ownerTookNoInput = shown.owner != nullptr && !TakesInput(shown.owner);
  shown.pointer = ApplicationPointer();
  EnumChildWindows(box, ReadControl, reinterpret_cast<LPARAM>(&shown));
  SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  return shown;
}

#else

std::optional<ShownMessageBox> AnswerBox() {
  static QPointer<QMessageBox> answered;  // until its exec() returns, it is still the modal one
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || box == answered) return std::nullopt;
  // The QPointer clears itself when the box is destroyed, so a later box at the same address is
  // not taken for this one.
  answered = box;
  ShownMessageBox shown;
  shown.caption = box->windowTitle();
  shown.text = box->text();
  shown.icon = box->icon();
  for (QAbstractButton* button : box->buttons()) shown.buttons.append(button->text());
  shown.owner = box->parentWidget();
  shown.ownerTookNoInput = shown.owner != nullptr && !TakesInput(shown.owner);
  shown.pointer = ApplicationPointer();
  box->button(QMessageBox::Ok)->click();
  return shown;
}

#endif

}  // namespace

Qt::CursorShape ApplicationPointer() {
  const QCursor* override = QGuiApplication::overrideCursor();
  return override ? override->shape() : Qt::ArrowCursor;
}

bool TakesInput(const QWidget* window) {
#if defined(Q_OS_WIN)
  return IsWindowEnabled(Handle(window));
#else
  const QWidget* modal = QApplication::activeModalWidget();
  // A window that is itself the modal one still takes input.
  return modal == nullptr || modal == window;
#endif
}

QList<ShownMessageBox> AnsweringMessageBoxes(const std::function<void()>& action) {
  QList<ShownMessageBox> shown;
  // Declared after `shown`, so it is destroyed first and no tick can reach a list that is gone.
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (std::optional<ShownMessageBox> box = AnswerBox()) shown.append(*box);
  });
  poll.start();
  action();
  return shown;
}
