// The pages of the options dialog, top to bottom as the user reads them.
#include "dialogs/FontScale.h"
#include "dialogs/PaletteIcon.h"
#include "dialogs/SetOptionFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

namespace KestrelApp {

namespace {

// Creates the controls of the options dialog and lays them out page by page. Each Build function
// works on a page widget the constructor has already made and fills the dialog's public pointers,
// which the connects, the enabling rules and the loading and storing of values rely on afterwards.
// Small helpers above them give the pages common headings, notes, indents, number fields and
// folder rows. No settings are read here: controls start without stored values, and their enabled
// state is set later by the dialog's rules. Controls are created in reading order, which Qt also
// takes as the default Tab order.
constexpr int kIndent = 18;

// Returns the widget with its own type, so creating, naming and assigning to a typed member fit in
// one expression.
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Works on a copy of the label's font and changes only the weight, so family and size still match
// the text around it.
QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Word wrap lets a long note grow in height. Without it the note would ask for its full length on
// one line and widen the dialog, whose size follows its layout.
QLabel* wrapped(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A note whose mark stands apart, so a wrapped second line starts under the text, not under the mark.
QWidget* markedNote(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    // Without this the row would add its own margins, and the mark would stand further in than a
    // plain note at the same indent.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* mark = new QLabel(QStringLiteral("※"), row);
    mark->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(mark, 0, Qt::AlignTop);
    // The stretch gives the text all the width the mark leaves over.
    layout->addWidget(wrapped(text, row), 1);
    return row;
}

// Adds a widget with a left indent of the given steps.
void addIndented(QVBoxLayout* layout, QWidget* widget, int steps)
{
    auto* row = new QHBoxLayout;
    // One step is 18 pixels, so three steps put a widget 54 pixels in. The step is not scaled with
    // the font.
    row->addSpacing(kIndent * steps);
    // The stretch lets the widget use the rest of the row, so a wrapped note breaks at the page
    // edge and not earlier.
    row->addWidget(widget, 1);
    layout->addLayout(row);
}

// The layout is installed on the page at once. Call it once per page, since Qt does not replace a
// layout a widget already has.
QVBoxLayout* pageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(4);
    return layout;
}

// Limits what the user types, never what the settings put in: a stored value longer than the field is shown
// whole, so OK can refuse it instead of storing a silently cut number.
class TypedLength : public QValidator
{
public:
    TypedLength(int maxLength, QObject* parent) : QValidator(parent), m_max(maxLength) {}
    // Only the length counts, in UTF-16 units: with a limit of 3, "720" passes and a fourth typed
    // character is refused. Letters pass as well, so whether the text is a number has to be
    // decided on OK.
    State validate(QString& input, int&) const override { return input.size() <= m_max ? Acceptable : Invalid; }

private:
    int m_max;
};

// The width is meant for the normal font and is scaled by the field's own font, so the same number
// of digits fits when the font is larger.
QLineEdit* shortText(QWidget* parent, const char* name, int maxLength, int width)
{
    auto* text = named(new QLineEdit(parent), name);
    // A line edit does not own its validator. Making the field its parent lets both go together.
    text->setValidator(new TypedLength(maxLength, text));
    text->setFixedWidth(scaled(width, fontScale(text->font())));
    text->setAlignment(Qt::AlignRight);
    return text;
}

// A short number field between two texts: its name says what the number is, which neither text does alone, and the
// text after it ("分ごと") is its description. That text labels no field: a screen reader reads a field by its label
// before its name.
QLabel* unitLabel(const QString& text, QLineEdit* field, const QString& accessibleName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Changes the field as well as making the label. The caller still has to place the returned
    // label behind the field.
    field->setAccessibleName(accessibleName);
    field->setAccessibleDescription(text);
    return label;
}

// The caption is the same on every browse button, so the object name is what tells them apart.
QPushButton* browseButton(QWidget* parent, const char* name)
{
    return named(new QPushButton(QStringLiteral("参照(&B)..."), parent), name);
}

// A label, a folder text and its browse button on one row of a grid.
void folderRow(QGridLayout* grid, int row, const QString& caption, QLineEdit* text, QPushButton* button,
               QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    // The caption has no shortcut letter, so the buddy serves here to give the field its name for
    // screen readers.
    label->setBuddy(text);
    // No column has a stretch: the text field takes the spare width because a line edit wants to
    // expand, while label and button keep their natural width.
    grid->addWidget(label, row, 0);
    grid->addWidget(text, row, 1);
    grid->addWidget(button, row, 2);
}

} // namespace

// The indent shows dependence: a topic stands at one step, its check box at two, and the choices
// or notes that belong to the box at three.
void SetOptionFrm::BuildGeneralPage()
{
    QWidget* page = tabGeneral;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" 自動設定"), page));

    addIndented(layout, new QLabel(QStringLiteral("・自動更新"), page), 1);
    UpdateAutomaticOperationChk =
        named(new QCheckBox(QStringLiteral("メッセージ又はFAXが届いたら、自動で最新の情報に更新する"), page),
              "UpdateAutomaticOperationChk");
    addIndented(layout, UpdateAutomaticOperationChk, 2);
    // The two radio buttons exclude each other because they share the page as parent. Another
    // radio button created directly on this page would join their group.
    rdoUpdateAutomatic_New =
        named(new QRadioButton(QStringLiteral("新着だけを取得する(推奨)"), page), "rdoUpdateAutomatic_New");
    rdoUpdateAutomatic_All =
        named(new QRadioButton(QStringLiteral("最新100件を更新する"), page), "rdoUpdateAutomatic_All");
    addIndented(layout, rdoUpdateAutomatic_New, 3);
    addIndented(layout, rdoUpdateAutomatic_All, 3);

    addIndented(layout, new QLabel(QStringLiteral("・自動FAX印刷"), page), 1);
    // Tied to the update box above by ConnectRules: ticking this one ticks the update box, and
    // clearing the update box clears this one.
    FaxPrintAutomaticOperationChk =
        named(new QCheckBox(QStringLiteral("センターフォルダの未読FAX（TIF形式のみ）を自動でFAX印刷する"), page),
              "FaxPrintAutomaticOperationChk");
    addIndented(layout, FaxPrintAutomaticOperationChk, 2);
    addIndented(layout, wrapped(QStringLiteral("※ FAX印刷の設定は『FAX印刷タブ』を確認してください。"), page), 3);
    addIndented(layout, markedNote(QStringLiteral("PDF形式のFAXは印刷されません。"), page), 3);

    addIndented(layout, new QLabel(QStringLiteral("・自動FAX送信"), page), 1);
    FaxSendAutomaticOperationChk =
        named(new QCheckBox(QStringLiteral("FAX送信を自動で行なう"), page), "FaxSendAutomaticOperationChk");
    addIndented(layout, FaxSendAutomaticOperationChk, 2);
    addIndented(layout,
                markedNote(QStringLiteral("チェックをしない場合［手動FAX送信］をクリックするまでFAXは送信されません。"
                                          "（送信待ちFAXに保存されます）"),
                           page),
                3);

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral(" 着信確認"), page));
    IncomingIntervalChk = named(new QCheckBox(QStringLiteral("着信確認の間隔を設定する"), page), "IncomingIntervalChk");
    // Three characters are enough for 720, the top of the range shown beside the field. They also
    // admit 0 or 999, so the field itself does not keep the range.
    IncomingIntervalTxt = shortText(page, "IncomingIntervalTxt", 3, 48);
    // Built by hand because the row holds several widgets and addIndented takes one. The spacing
    // of two steps, 36 pixels, lines the check box up with the others at that level.
    auto* interval = new QHBoxLayout;
    interval->addSpacing(kIndent * 2);
    interval->addWidget(IncomingIntervalChk);
    interval->addSpacing(12);
    interval->addWidget(IncomingIntervalTxt);
    interval->addWidget(unitLabel(QStringLiteral("分ごと（1～720）"), IncomingIntervalTxt,
                                  QStringLiteral("着信確認の間隔（分）"), page));
    interval->addStretch(1);
    layout->addLayout(interval);
    addIndented(layout,
                markedNote(QStringLiteral("設定しない（チェックをしない）場合、システム状況に適した間隔で着信確認を"
                                          "行います。（推奨）"),
                           page),
                3);
    // Takes up the spare height, so the rows stay together at the top when another page is taller
    // and sets the height of the dialog.
    layout->addStretch(1);
}

// The page nests its switches: the first box enables the whole panel, and inside it one box
// enables the window group and another the sound group. Each box is placed outside the part it
// controls, because a disabled parent would disable the box too and leave no way to switch the
// part on again.
void SetOptionFrm::BuildNoticePage()
{
    QWidget* page = tabNotice;
    QVBoxLayout* layout = pageLayout(page);
    MailIsConfirmedChk = named(new QCheckBox(QStringLiteral("着信をお知らせする"), page), "MailIsConfirmedChk");
    layout->addWidget(MailIsConfirmedChk);

    pnlNotice = named(new QWidget(page), "pnlNotice");
    auto* notice = new QVBoxLayout(pnlNotice);
    // No side margins, so the panel's contents begin at the same left edge as the check box above
    // it.
    notice->setContentsMargins(0, 4, 0, 0);
    notice->setSpacing(4);
    notice->addWidget(heading(QStringLiteral(" お知らせ設定"), pnlNotice));
    addIndented(notice, heading(QStringLiteral(" お知らせ方法"), pnlNotice), 1);

    // The window group.
    RecvPopupDisplayChk =
        named(new QCheckBox(QStringLiteral("ウィンドウを表示してお知らせ"), pnlNotice), "RecvPopupDisplayChk");
    addIndented(notice, RecvPopupDisplayChk, 1);
    // Qt remembers a child's own disabled state: when the panel is enabled again, this group stays
    // closed if its box is not ticked.
    grpPopupDisplay = named(new QWidget(pnlNotice), "grpPopupDisplay");
    {
        auto* grid = new QGridLayout(grpPopupDisplay);
        // Two steps, 36 pixels, set the group in under its check box, which stands at one step.
        grid->setContentsMargins(kIndent * 2, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("対象："), grpPopupDisplay), 0, 0);
        RecvPopupDisplay_MsgChk =
            named(new QCheckBox(QStringLiteral("メッセージ"), grpPopupDisplay), "RecvPopupDisplay_MsgChk");
        RecvPopupDisplay_FaxChk =
            named(new QCheckBox(QStringLiteral("FAX"), grpPopupDisplay), "RecvPopupDisplay_FaxChk");
        RecvPopupDisplay_RetChk =
            named(new QCheckBox(QStringLiteral("FAX送信履歴"), grpPopupDisplay), "RecvPopupDisplay_RetChk");
        RecvPopupDisplay_EMailChk =
            named(new QCheckBox(QStringLiteral("Eメール"), grpPopupDisplay), "RecvPopupDisplay_EMailChk");
        // The box exists so that the pointer can be used, but it takes no room in the row. An
        // explicit hide also holds when the parent is shown.
        RecvPopupDisplay_EMailChk->setVisible(false);
        auto* targets = new QHBoxLayout;
        targets->addWidget(RecvPopupDisplay_MsgChk);
        targets->addWidget(RecvPopupDisplay_FaxChk);
        targets->addWidget(RecvPopupDisplay_RetChk);
        targets->addWidget(RecvPopupDisplay_EMailChk);
        targets->addStretch(1);
        grid->addLayout(targets, 0, 1);
        RecvPopupDisplayDeletionChk =
            named(new QCheckBox(QStringLiteral("自動的に消去"), grpPopupDisplay), "RecvPopupDisplayDeletionChk");
        // Two characters are enough for the 60 seconds at the top of the range shown, yet also
        // admit 0 and 99.
        RecvPopupDisplayDeletionTimeTxt = shortText(grpPopupDisplay, "RecvPopupDisplayDeletionTimeTxt", 2, 40);
        auto* deletion = new QHBoxLayout;
        deletion->addWidget(RecvPopupDisplayDeletionChk);
        deletion->addWidget(RecvPopupDisplayDeletionTimeTxt);
        deletion->addWidget(unitLabel(QStringLiteral("秒後（1～60）"), RecvPopupDisplayDeletionTimeTxt,
                                      QStringLiteral("自動的に消去するまでの秒数"), grpPopupDisplay));
        deletion->addStretch(1);
        grid->addLayout(deletion, 1, 1);
    }
    notice->addWidget(grpPopupDisplay);

    // The sound group.
    RecvPopupDisplayRingToneIsSoundedChk =
        named(new QCheckBox(QStringLiteral("指定した音を鳴らしてお知らせ"), pnlNotice),
              "RecvPopupDisplayRingToneIsSoundedChk");
    addIndented(notice, RecvPopupDisplayRingToneIsSoundedChk, 1);
    // Laid out like the window group, with a target row first. Its boxes are separate controls, so
    // window and sound can be set for different kinds of arrivals.
    grpRingTone = named(new QWidget(pnlNotice), "grpRingTone");
    {
        auto* grid = new QGridLayout(grpRingTone);
        grid->setContentsMargins(kIndent * 2, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("対象："), grpRingTone), 0, 0);
        RecvPopupDisplayRingTone_MsgChk =
            named(new QCheckBox(QStringLiteral("メッセージ"), grpRingTone), "RecvPopupDisplayRingTone_MsgChk");
        RecvPopupDisplayRingTone_FaxChk =
            named(new QCheckBox(QStringLiteral("FAX"), grpRingTone), "RecvPopupDisplayRingTone_FaxChk");
        RecvPopupDisplayRingTone_RetChk =
            named(new QCheckBox(QStringLiteral("FAX送信履歴"), grpRingTone), "RecvPopupDisplayRingTone_RetChk");
        RecvPopupDisplayRingTone_EMailChk =
            named(new QCheckBox(QStringLiteral("Eメール"), grpRingTone), "RecvPopupDisplayRingTone_EMailChk");
        // Kept in step with the window group, whose box of the same caption is hidden too.
        RecvPopupDisplayRingTone_EMailChk->setVisible(false);
        auto* targets = new QHBoxLayout;
        targets->addWidget(RecvPopupDisplayRingTone_MsgChk);
        targets->addWidget(RecvPopupDisplayRingTone_FaxChk);
        targets->addWidget(RecvPopupDisplayRingTone_RetChk);
        targets->addWidget(RecvPopupDisplayRingTone_EMailChk);
        targets->addStretch(1);
        grid->addLayout(targets, 0, 1);
        RecvPopupDisplayRingToneFileNameTxt = named(new QLineEdit(grpRingTone), "RecvPopupDisplayRingToneFileNameTxt");
        btnRingToneBrowse = browseButton(grpRingTone, "btnRingToneBrowse");
        btnRingTonePlay = named(new QToolButton(grpRingTone), "btnRingTonePlay");
        // In the button's text colour, so it reads on the button in a dark palette as in a light one.
        btnRingTonePlay->setIcon(paletteIcon(16, [](QPainter& p, const QPalette& palette) {
            // No outline, so the shape is exactly the filled polygon.
            p.setPen(Qt::NoPen);
            p.setBrush(palette.color(QPalette::ButtonText));
            // A triangle pointing right: its left edge runs from 2.5 to 13.5 in height and the tip
            // lies at 8, half-way between.
            p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)}));
        }));
        btnRingTonePlay->setToolTip(QStringLiteral("再生"));
        // The button shows only an icon, so without this name a screen reader would have no text
        // for it.
        btnRingTonePlay->setAccessibleName(QStringLiteral("再生"));
        auto* file = new QHBoxLayout;
        file->addWidget(RecvPopupDisplayRingToneFileNameTxt, 1);
        file->addWidget(btnRingToneBrowse);
        file->addWidget(btnRingTonePlay);
        // Spans both columns, so the file name starts under the target label and gets the full
        // width of the group.
        grid->addLayout(file, 1, 0, 1, 2);
        QLabel* fileNote =
            wrapped(QStringLiteral("※ ファイルを指定していない場合標準ビープ音が鳴ります。"), grpRingTone);
        // No caption stands beside this field, so it gets its name directly. The description
        // repeats the note about the beep, which is why the note is created before this point.
        RecvPopupDisplayRingToneFileNameTxt->setAccessibleName(QStringLiteral("着信音のファイル"));
        RecvPopupDisplayRingToneFileNameTxt->setAccessibleDescription(fileNote->text());
        grid->addWidget(fileNote, 2, 0, 1, 2);
    }
    notice->addWidget(grpRingTone);
    layout->addWidget(pnlNotice);
    layout->addStretch(1);
}

// Holds a single folder, which can be edited without the change button: PrepareShow locks it only
// with the whole page, when nobody is logged in.
void SetOptionFrm::BuildFolderPage()
{
    QWidget* page = tabFolder;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" フォルダ"), page));
    FaxSendDataFolderNameTxt = named(new QLineEdit(page), "FaxSendDataFolderNameTxt");
    btnDataFolderBrowse = browseButton(page, "btnDataFolderBrowse");
    auto* grid = new QGridLayout;
    // One step from the left puts the folder row under its heading. The grid has no widget of its
    // own, so its controls are children of the page.
    grid->setContentsMargins(kIndent, 4, 0, 0);
    folderRow(grid, 0, QStringLiteral("オリジナル保存フォルダ"), FaxSendDataFolderNameTxt, btnDataFolderBrowse, page);
    layout->addLayout(grid);
    layout->addStretch(1);
}

// The first two boxes concern the adapter program, and PrepareShow enables them only when
// bAdapterUse is set. The file format below does not depend on it.
void SetOptionFrm::BuildFaxPage()
{
    QWidget* page = tabFax;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" Ferroxを使用したFAX送信"), page));
    FaxSendProgressChk =
        named(new QCheckBox(QStringLiteral("送信時にFAX送信状況画面を表示する"), page), "FaxSendProgressChk");
    addIndented(layout, FaxSendProgressChk, 1);
    addIndented(layout, wrapped(QStringLiteral("※ Ferroxをご利用の場合のみ有効な機能です"), page), 2);

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral(" Ferroxを使用したFAX受信"), page));
    LocalRecvFaxForwardChk =
        named(new QCheckBox(QStringLiteral("ローカルフォルダの未読受信FAXを「Kestrel」電話番号に転送する"), page),
              "LocalRecvFaxForwardChk");
    addIndented(layout, LocalRecvFaxForwardChk, 1);
    addIndented(layout, wrapped(QStringLiteral("※ Ferroxをご利用の場合のみ有効な機能です"), page), 2);

    layout->addSpacing(8);
    layout->addWidget(heading(QStringLiteral(" FAXファイル形式"), page));
    // The three format buttons exclude each other through their common parent, the page.
    rdoFaxFormat_PDF = named(new QRadioButton(QStringLiteral("PDF形式"), page), "rdoFaxFormat_PDF");
    rdoFaxFormat_MSB = named(new QRadioButton(QStringLiteral("TIFF形式"), page), "rdoFaxFormat_MSB");
    rdoFaxFormat_LSB = named(new QRadioButton(QStringLiteral("TIFF(LSB)"), page), "rdoFaxFormat_LSB");
    // Hidden, but still part of the exclusive group: checking it from code clears the two visible
    // choices.
    rdoFaxFormat_LSB->setVisible(false);
    addIndented(layout, rdoFaxFormat_PDF, 1);
    addIndented(layout, rdoFaxFormat_MSB, 1);
    addIndented(layout, rdoFaxFormat_LSB, 1);
    // The heading above the choices names their group for a screen reader too.
    for (QRadioButton* choice : {rdoFaxFormat_PDF, rdoFaxFormat_MSB, rdoFaxFormat_LSB})
        choice->setAccessibleDescription(QStringLiteral("FAXファイル形式"));
    addIndented(layout, wrapped(QStringLiteral("Tesselaから、PDF形式のFAXは印刷できません。"), page), 2);
    layout->addStretch(1);
}

// The size list is usable only while the second radio button is chosen. ConnectRules listens to
// that button alone, which is enough because it also reports being switched off when the other is
// picked.
void SetOptionFrm::BuildPrintPage()
{
    QWidget* page = tabPrint;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" 用紙設定"), page));
    addIndented(layout, wrapped(QStringLiteral("FAX （TIFファイル） の印刷を行ないます。"), page), 1);
    addIndented(layout, wrapped(QStringLiteral("※ 「通常使うプリンタ」から印刷されます。"), page), 1);
    layout->addSpacing(6);
    rdoPrintSizeAuto = named(new QRadioButton(QStringLiteral("FAXの用紙サイズで印刷する"), page), "rdoPrintSizeAuto");
    rdoPrintSizeSelect =
        named(new QRadioButton(QStringLiteral("指定した用紙サイズで印刷する"), page), "rdoPrintSizeSelect");
    // Created empty. ShowSetOptionFrm fills in the sizes before each showing.
    cmbFaxPrintSize = named(new QComboBox(page), "cmbFaxPrintSize");
    // Keeps a usable width even though the list has no entries while the page is built.
    cmbFaxPrintSize->setMinimumWidth(80);
    // Named by what it chooses, not only by the size it shows; the choices are the group of the heading above.
    cmbFaxPrintSize->setAccessibleName(QStringLiteral("印刷する用紙サイズ"));
    for (QRadioButton* choice : {rdoPrintSizeAuto, rdoPrintSizeSelect})
        choice->setAccessibleDescription(QStringLiteral("用紙設定"));
    addIndented(layout, rdoPrintSizeAuto, 1);
    // Puts the size list on the same line as the radio button it belongs to. The spacing of one
    // step matches the button above.
    auto* select = new QHBoxLayout;
    select->addSpacing(kIndent);
    select->addWidget(rdoPrintSizeSelect);
    select->addWidget(cmbFaxPrintSize);
    select->addStretch(1);
    layout->addLayout(select);
    layout->addSpacing(6);
    addIndented(layout, wrapped(QStringLiteral("※ A3・A4・B4・B5のいずれかのサイズで印刷されます。"), page), 1);
    addIndented(layout, markedNote(QStringLiteral("Tesselaから、PDF形式のFAXは印刷できません。"), page), 1);
    layout->addStretch(1);
}

// The groups here differ in when they can be edited. The alert settings are open to a logged-in
// user at once, while the local folders and the automatic download wait for the change button.
void SetOptionFrm::BuildOtherPage()
{
    QWidget* page = tabOther;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" 警告画面の表示設定"), page));
    // A plain container without frame or title, so that PrepareShow can disable the alert settings
    // in one call.
    grpAlert = named(new QWidget(page), "grpAlert");
    {
        auto* alert = new QVBoxLayout(grpAlert);
        alert->setContentsMargins(kIndent, 0, 0, 0);
        alert->setSpacing(4);
        // Four characters allow up to 9999 minutes. Zero is a valid entry with its own meaning, as
        // the note below tells the user: no warning window is shown.
        AlertLimitTxt = shortText(grpAlert, "AlertLimitTxt", 4, 56);
        auto* limit = new QHBoxLayout;
        limit->addWidget(new QLabel(QStringLiteral("・"), grpAlert));
        limit->addWidget(new QLabel(QStringLiteral("オフライン状態が"), grpAlert));
        limit->addWidget(AlertLimitTxt);
        limit->addWidget(unitLabel(QStringLiteral("分以上続いた場合、警告画面を表示する"), AlertLimitTxt,
                                   QStringLiteral("警告画面を表示するまでのオフライン状態の時間（分）"), grpAlert));
        limit->addStretch(1);
        alert->addLayout(limit);
        addIndented(alert, wrapped(QStringLiteral("※ この値を0とした場合、警告画面は表示されません"), grpAlert), 1);
        AlertVisibleChk =
            named(new QCheckBox(QStringLiteral("警告画面にオフライン継続時間を表示する"), grpAlert), "AlertVisibleChk");
        auto* visible = new QHBoxLayout;
        visible->addWidget(new QLabel(QStringLiteral("・"), grpAlert));
        visible->addWidget(AlertVisibleChk);
        visible->addStretch(1);
        alert->addLayout(visible);
    }
    layout->addWidget(grpAlert);

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral(" ローカルフォルダ"), page));
    // The group has no title because the heading above serves as one. It exists so that both
    // folder rows, with their buttons, are opened and closed together.
    grpLocalFolder = named(new QGroupBox(page), "grpLocalFolder");
    grpLocalFolder->setFlat(true);
    {
        auto* grid = new QGridLayout(grpLocalFolder);
        grid->setContentsMargins(kIndent, 0, 0, 0);
        FaxSendRecvWorkFolderNameTxt = named(new QLineEdit(grpLocalFolder), "FaxSendRecvWorkFolderNameTxt");
        btnRecvFolderBrowse = browseButton(grpLocalFolder, "btnRecvFolderBrowse");
        FaxSendSendWorkFolderNameTxt = named(new QLineEdit(grpLocalFolder), "FaxSendSendWorkFolderNameTxt");
        btnSendFolderBrowse = browseButton(grpLocalFolder, "btnSendFolderBrowse");
        folderRow(grid, 0, QStringLiteral("FAX受信フォルダ"), FaxSendRecvWorkFolderNameTxt, btnRecvFolderBrowse,
                  grpLocalFolder);
        folderRow(grid, 1, QStringLiteral("FAX送信フォルダ"), FaxSendSendWorkFolderNameTxt, btnSendFolderBrowse,
                  grpLocalFolder);
    }
    layout->addWidget(grpLocalFolder);

    // A child of the page and not of the groups it opens, so it can still be clicked while they
    // are disabled.
    btnChange = named(new QPushButton(QStringLiteral("変更"), page), "btnChange");
    auto* change = new QHBoxLayout;
    change->addSpacing(kIndent);
    change->addWidget(wrapped(QStringLiteral("※基本的に以下の設定につきましては、このままお使いください。"), page), 1);
    change->addWidget(btnChange);
    layout->addLayout(change);

    grpAutoDownload = named(new QGroupBox(QStringLiteral(" 添付ファイルの自動ダウンロード"), page), "grpAutoDownload");
    {
        auto* grid = new QGridLayout(grpAutoDownload);
        // The group box itself is not switched. Its controls are enabled one by one, because the
        // folder field and its button need both the change button and a tick in this box.
        AutoDownloadChk =
            named(new QCheckBox(QStringLiteral("センターフォルダ更新時に添付ファイルを自動でダウンロードする"),
                                grpAutoDownload),
                  "AutoDownloadChk");
        grid->addWidget(AutoDownloadChk, 0, 0, 1, 3);
        // Built without folderRow, since PrepareShow and btnChange_Click enable and disable this
        // label with the field, and folderRow does not hand its label back.
        lblAutoDownloadFolder = new QLabel(QStringLiteral("自動ダウンロードフォルダ"), grpAutoDownload);
        AutoDownloadFolderNameTxt = named(new QLineEdit(grpAutoDownload), "AutoDownloadFolderNameTxt");
        btnAutoDownloadBrowse = browseButton(grpAutoDownload, "btnAutoDownloadBrowse");
        lblAutoDownloadFolder->setBuddy(AutoDownloadFolderNameTxt);
        grid->addWidget(lblAutoDownloadFolder, 1, 0);
        grid->addWidget(AutoDownloadFolderNameTxt, 1, 1);
        grid->addWidget(btnAutoDownloadBrowse, 1, 2);
    }
    layout->addWidget(grpAutoDownload);

    // The connection is always verified HTTPS; the choice is kept for the adapter and older files, not shown.
    grpConnection = named(new QGroupBox(QStringLiteral(" 接続"), page), "grpConnection");
    {
        auto* row = new QHBoxLayout(grpConnection);
        auto* portLabel = new QLabel(QStringLiteral("受信サーバーポート番号"), grpConnection);
        row->addWidget(portLabel);
        txtRecvSvrPortNo = named(new QLineEdit(grpConnection), "txtRecvSvrPortNo");
        portLabel->setBuddy(txtRecvSvrPortNo);
        // Stops typing only. The rule on the SSL box still sets the port, because setText works on
        // a read-only field.
        txtRecvSvrPortNo->setReadOnly(true);
        row->addWidget(txtRecvSvrPortNo);
        chkSSL = named(new QCheckBox(QStringLiteral("SSLを使用する"), grpConnection), "chkSSL");
        row->addWidget(chkSSL);
    }
    // Hiding the group hides all it holds. PrepareShow and btnChange_Click still switch its
    // enabled state, which has no visible effect.
    grpConnection->setVisible(false);
    layout->addWidget(grpConnection);
    layout->addStretch(1);
}

// Covers two unrelated topics, the status window and how faxes are opened.
void SetOptionFrm::BuildOther2Page()
{
    QWidget* page = tabOther2;
    QVBoxLayout* layout = pageLayout(page);
    layout->addWidget(heading(QStringLiteral(" ステータス画面の表示設定"), page));
    StatusChk = named(new QCheckBox(QStringLiteral("ステータス画面を表示する"), page), "StatusChk");
    // Stands one step deeper because it depends on the box above: clearing StatusChk clears and
    // disables this one, so it is not left ticked without a status window.
    StatusTopChk = named(new QCheckBox(QStringLiteral("最前面に表示する"), page), "StatusTopChk");
    addIndented(layout, StatusChk, 1);
    addIndented(layout, StatusTopChk, 2);
    layout->addWidget(heading(QStringLiteral(" FAXの表示"), page));
    // Stands alone: neither ConnectRules nor ApplyRules ties it to another control.
    FaxViewerChk = named(new QCheckBox(QStringLiteral("FAXを内蔵ビューアで開く"), page), "FaxViewerChk");
    addIndented(layout, FaxViewerChk, 1);
    layout->addStretch(1);
}

} // namespace KestrelApp
