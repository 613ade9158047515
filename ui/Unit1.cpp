#include "Unit1.h"

#include "GenerateSql.h"
#include "MessageBox.h"
#include "ui_Unit1.h"

#include <QFont>
#include <QPalette>
#include <QStringView>
#include <QTabBar>
#include <QTextDocument>

TForm1* Form1 = nullptr;

namespace {

// The faces the layout was drawn with come first; the rest stand in for them where they are
// missing, at the same pixel height.
QFont SongFont(int pixelSize) {
  QFont font;
  font.setFamilies(
      {"宋体", "SimSun", "NSimSun", "AR PL UMing CN", "Noto Serif CJK SC", "AR PL SungtiL GB"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(pixelSize);
  return font;
}

QFont SansFont(int pixelSize) {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelSize);
  return font;
}

// The box's text exactly as held. toPlainText() would turn no-break spaces into spaces, which
// the substitution would then trim away.
QString BoxText(const QPlainTextEdit* box) {
  QString text = box->document()->toRawText();
  for (QChar& unit : text) {
    if (unit == QChar::ParagraphSeparator || unit == QChar::LineSeparator) unit = u'\n';
  }
  return text;
}

// A box shows its selection only while it has the focus.
void HideSelectionWhenUnfocused(QPlainTextEdit* box) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Inactive, QPalette::Text));
  box->setPalette(palette);
}

// Qt's word wrap takes time quadratic in the length of a run it cannot break: a megabyte without a
// space would take minutes to show. A box showing so long a run breaks its lines anywhere instead,
// which shows the same text in linear time.
QTextOption::WrapMode WrapModeFor(QStringView text) {
  constexpr qsizetype kLongestRunToWrapAtWords = 4096;
  qsizetype run = 0;
  for (const QChar unit : text) {
    run = unit.isSpace() ? 0 : run + 1;
    if (run > kLongestRunToWrapAtWords) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void ShowText(QPlainTextEdit* box, const QString& text) {
  const QTextOption::WrapMode mode = WrapModeFor(text);
  if (box->wordWrapMode() != mode) {
    box->clear();  // so that changing the mode does not lay out the old text again
    box->setWordWrapMode(mode);
  }
  box->setPlainText(text);
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string_view View(const QString& text) {
  return {QStringView(text).utf16(), static_cast<std::size_t>(text.size())};
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  move(338, 83);
  setFixedSize(508, 536);

  setFont(SansFont(11));
  for (QWidget* control :
       std::initializer_list<QWidget*>{ui->Button1, ui->Button2, ui->Label2, ui->Label3,
                                       ui->RichEdit1, ui->RichEdit2, ui->RichEdit3}) {
    control->setFont(SongFont(12));
  }
  ui->Label1->setFont(SongFont(13));
  for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3}) label->adjustSize();
  for (QPlainTextEdit* box : {ui->RichEdit1, ui->RichEdit2, ui->RichEdit3}) {
    HideSelectionWhenUnfocused(box);
  }
  // Tab goes from the buttons to the page's tab, then through the boxes with the result box first.
  // Set here, not in the layout file: the page is built apart from the tab widget, and moving it
  // in drops its boxes from Qt's focus chain (seen with Qt 6.4).
  QWidget::setTabOrder(ui->PageControl1->tabBar(), ui->RichEdit1);
  QWidget::setTabOrder(ui->RichEdit1, ui->RichEdit2);
  QWidget::setTabOrder(ui->RichEdit2, ui->RichEdit3);
  ui->Button1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click() {
  const QString sql = BoxText(ui->RichEdit2);
  const QString parameters = BoxText(ui->RichEdit3);
  const auto result = GenerateSql(View(sql), View(parameters));
  if (result.outcome == SubstitutionOutcome::Generated) {
    ShowText(ui->RichEdit1, QString::fromStdU16String(result.text));
  } else {
    ShowMessageBox(FromUtf8(RefusalMessage(result.outcome)), FromUtf8(kRefusalCaption),
                   QMessageBox::NoIcon);
  }
}

void TForm1::Button2Click() {
  ui->RichEdit1->clear();
  ui->RichEdit2->clear();
  ui->RichEdit3->clear();
}
