/*
 * Builds the calculator's main window and links its input rows, line models, field solver and
 * clipboard. An edit reaches slotAnalyze or synthesizeFrom, which checks the input, lets the
 * current model or the field solver compute, and writes the results back through the shared row
 * view. Those writes fire the same change signals, so the ready flag is lowered around them and
 * the slots return early. The user-defined cross section takes its own path: its text is parsed,
 * meshed and solved on demand, and solvedDefinition remembers which text the shown results belong
 * to. Widgets must exist before the models, and applyState must run before edits are answered.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "arbitraryline.h"
#include "clipboard.h"
#include "fieldcheck.h"
#include "fieldcheckdialog.h"
#include "fieldsolved.h"
#include "graphicwidget.h"
#include "linetypes.h"
#include "microstrip.h"
#include "numbervalidator.h"
#include "plotview.h"
#include "quantitybox.h"
#include "rlgcbox.h"
#include "settings.h"
#include "transmissionline.h"
#include "unitcombobox.h"

namespace {

const char *const version = "6.0";

QString title()
{
    return "Veltram" + MainWindow::tr(" Transmission Line Calculator ") + version;
}

QGridLayout *boxGrid(QGroupBox *box)
{
    auto *grid = new QGridLayout(box);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    return grid;
}

QVBoxLayout *column()
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(3);
    layout->setContentsMargins(1, 1, 1, 1);
    return layout;
}

// Width of a line edit that shows the longest number the rows write (6 significant
// digits with sign and exponent) whole: text, the edit's own margins and its frame.
int valueFieldWidth(const QLineEdit *field)
{
    const QMargins m = field->textMargins();
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    // Measured in the field's own font and style, so the width follows a larger interface font.
    return field->fontMetrics().horizontalAdvance(QStringLiteral("-8.88888e-888")) + m.left() + m.right() +
           2 * frame + 6;
}

QLabel *rightLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The type list shows icons only: no (empty) text cell to highlight.
class IconOnlyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Drops the text part after the base class has filled the option, since the base call would
    // set it again.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasDisplay;
        option->text.clear();
    }
};

} // namespace

QString MainWindow::defaultDefinition()
{
    return ArbitraryLine::defaultDefinition();
}

// The order matters: the boxes fill the row tables, connectInputRows walks those tables, and
// createModels hands them to the row view. No type is selected here; applyState does that.
MainWindow::MainWindow(const QString &folder)
    : QDialog(nullptr), programFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
{
    // Dialogs do not get a minimize button by default on every platform, so it is asked for.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    setWindowTitle(title());
    validator = new NumberValidator(this);

    auto *top = new QGridLayout(this);
    top->setSpacing(2);
    top->setContentsMargins(1, 1, 1, 1);
    // Only the middle column has a stretch factor, so extra window width goes to the picture and
    // the definition text.
    top->setColumnStretch(1, 5);
    top->addWidget(createMenuBar(), 0, 0, 1, 3);
    top->addWidget(createChoiceBox(), 1, 0);

    QVBoxLayout *middle = column();
    middle->addWidget(createPictureBox(), 20);
    middle->addWidget(createPropertiesBox());
    middle->addWidget(createDefinitionBox(), 20);
    top->addLayout(middle, 1, 1);

    QVBoxLayout *right = column();
    right->addWidget(createParametersBox());
    right->addWidget(createDimensionsBox());
    right->addWidget(createRfBox());
    right->addWidget(createResultsBox());
    right->addWidget(rlgcBox = new RlgcBox(this));
    right->addLayout(createClipboardButtons());
    right->addStretch(5);
    top->addLayout(right, 1, 2);

    connectInputRows();
    createModels();
}

QMenuBar *MainWindow::createMenuBar()
{
    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(tr("&File"));
    QAction *exitAction = fileMenu->addAction(tr("E&xit"), this, &QDialog::accept);
    exitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu *helpMenu = menuBar->addMenu(tr("&Help"));
    QAction *helpAction = helpMenu->addAction(tr("&Help"), this, &MainWindow::slotHelp);
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    helpMenu->addSeparator();
    helpMenu->addAction(tr("About..."), this, &MainWindow::slotAbout);
    helpMenu->addAction(tr("About Qt..."), this, &MainWindow::slotAboutQt);
    // The shortcuts must work from anywhere in the window, menus closed.
    addAction(exitAction);
    addAction(helpAction);
    return menuBar;
}

QGroupBox *MainWindow::createChoiceBox()
{
    auto *box = new QGroupBox(tr("Choice"), this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    typeList = new QListWidget(box);
    typeList->setObjectName("typeList");
    typeList->setViewMode(QListView::IconMode);
    typeList->setFlow(QListView::LeftToRight);
    typeList->setMovement(QListView::Static);
    typeList->setFixedWidth(145);
    typeList->setIconSize(QSize(115, 115));
    typeList->setItemDelegate(new IconOnlyDelegate(typeList));
    layout->addWidget(typeList);
    fieldSolverBox = new QCheckBox(tr("Field solver"), box);
    fieldSolverBox->setObjectName("fieldSolver");
    fieldSolverBox->setToolTip(tr("Impedance, effective permittivity and losses from the boundary element "
                                  "solution of the cross section instead of the closed-form model"));
    layout->addWidget(fieldSolverBox);
    // The solver mode is created with its check box; fieldSolverApplies tests both pointers before
    // it uses them.
    fieldMode = std::make_unique<fieldsolved::Mode>();
    // While ready is false, as when settings are restored during start-up, a toggle only changes
    // the box; the calculation that follows reads it.
    connect(fieldSolverBox, &QCheckBox::toggled, this, [this] {
        if (ready)
            calculateCurrent();
    });
    return box;
}

QGroupBox *MainWindow::createPictureBox()
{
    pictureBox = new QGroupBox(this);
    pictureBox->setObjectName("pictureBox");
    auto *layout = new QVBoxLayout(pictureBox);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(5, 5, 5, 5);
    picture = new GraphicWidget(pictureBox);
    picture->setObjectName("picture");
    layout->addWidget(picture);
    return pictureBox;
}

QGroupBox *MainWindow::createPropertiesBox()
{
    propertiesBox = new QGroupBox(tr("Properties"), this);
    propertiesBox->setObjectName("propertiesBox");
    QGridLayout *grid = boxGrid(propertiesBox);
    const char *const *tables[] = {quantities::permittivityList, quantities::lossTangentList,
                                   quantities::resistivityList, quantities::permeabilityList};
    const QString names[] = {QString::fromUtf8("\u03b5<sub>r</sub>"), QString::fromUtf8("tan \u03b4"),
                             tr("Resistivity"), tr("Conductor ") + QString::fromUtf8("\u03bc<sub>r</sub>")};
    const QString tips[] = {tr("Relative Permittivity of Substrate"), tr("Dielectric Loss Tangent"),
                            tr("Resistivity of Conductor in %1m").arg(QString::fromUtf8("\u03a9")),
                            tr("Relative Permeability of Conductor")};
    // The row index also gives the grid line. Rows up to permeability are material lists with
    // their own editor; the later ones are plain numbers with a length unit.
    for (int r = rows::permittivity; r <= rows::property3; ++r) {
        ParameterRow &row = parameters[r];
        const int gridRow = r - rows::permittivity;
        row.name = rightLabel(QString(), propertiesBox);
        grid->addWidget(row.name, gridRow, 0);
        if (r <= rows::permeability) {
            const int m = r - rows::permittivity;
            row.name->setText(names[m]);
            row.name->setToolTip(tips[m]);
            materials[m] = new QuantityBox(tables[m], propertiesBox);
            materials[m]->setObjectName(QString("material%1").arg(r));
            // The row's value is the line edit inside the QuantityBox, so the other code reads and
            // marks it like any plain field. valuesText has to look at its parent to learn whether
            // the row is hidden.
            row.value = materials[m]->lineEdit();
            grid->addWidget(materials[m], gridRow, 1, 1, 2);
        } else {
            row.value = new QLineEdit(propertiesBox);
            row.value->setValidator(validator);
            // Roughness and the first property start with unit index 0, the other lengths with
            // index 1.
            const bool micrometres = r == rows::roughness || r == rows::property1;
            row.unit = new UnitComboBox(quantities::LengthUnit, micrometres ? 0 : 1, propertiesBox);
            grid->addWidget(row.value, gridRow, 1);
            grid->addWidget(row.unit, gridRow, 2);
        }
    }
    parameters[rows::roughness].name->setText(tr("Roughness"));
    parameters[rows::roughness].name->setToolTip(tr("RMS Roughness of Conductor"));
    parameters[rows::roughness].value->setText("0.1");
    return propertiesBox;
}

QGroupBox *MainWindow::createDefinitionBox()
{
    definitionBox = new QGroupBox(tr("Definition"), this);
    definitionBox->setObjectName("definitionBox");
    QGridLayout *grid = boxGrid(definitionBox);
    grid->addWidget(rightLabel(tr("Examples: "), definitionBox), 0, 0);
    examples = new QComboBox(definitionBox);
    examples->setObjectName("examples");
    examples->addItems(exampleNames());
    grid->addWidget(examples, 0, 1);
    definitionEditor = new QPlainTextEdit(definitionBox);
    definitionEditor->setObjectName("definitionEditor");
    definitionEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    definitionEditor->setPlainText(tr("% Press F1 key for a description of the syntax.") + defaultDefinition());
    grid->addWidget(definitionEditor, 1, 0, 1, 2);
    paintButton = new QPushButton(tr("Paint"), definitionBox);
    paintButton->setObjectName("paint");
    calculateButton = new QPushButton(tr("Calculate"), definitionBox);
    calculateButton->setObjectName("calculate");
    grid->addWidget(paintButton, 2, 0);
    grid->addWidget(calculateButton, 2, 1);
    // Hidden until slotTypeChanged selects the user-defined cross section, when it takes the place
    // of the properties box.
    definitionBox->hide();
    connect(calculateButton, &QPushButton::clicked, this, &MainWindow::slotApplyDefinition);
    connect(paintButton, &QPushButton::clicked, this, &MainWindow::slotPaintDefinition);
    // textActivated is sent for a choice by the user, not when code changes the box, so filling
    // the list does not overwrite the editor.
    connect(examples, &QComboBox::textActivated, this, &MainWindow::slotSetExample);
    return definitionBox;
}

QGroupBox *MainWindow::createParametersBox()
{
    auto *box = new QGroupBox(tr("Parameters"), this);
    QGridLayout *grid = boxGrid(box);
    ParameterRow &row = parameters[rows::frequency];
    row.name = rightLabel(tr("Frequency"), box);
    row.value = new QLineEdit("1", box);
    row.value->setValidator(validator);
    row.unit = new UnitComboBox(quantities::FrequencyUnit, -1, box);
    grid->addWidget(row.name, 0, 0);
    grid->addWidget(row.value, 0, 1);
    grid->addWidget(row.unit, 0, 2);
    return box;
}

QGroupBox *MainWindow::createDimensionsBox()
{
    auto *box = new QGroupBox(tr("Dimensions"), this);
    QGridLayout *grid = boxGrid(box);
    for (int r = rows::dimension1; r <= rows::length; ++r) {
        ParameterRow &row = parameters[r];
        const int gridRow = r - rows::dimension1;
        row.name = rightLabel(QString(), box);
        row.value = new QLineEdit(box);
        row.value->setValidator(validator);
        row.unit = new UnitComboBox(quantities::LengthUnit, 1, box);
        grid->addWidget(row.name, gridRow, 0);
        grid->addWidget(row.value, gridRow, 1);
        grid->addWidget(row.unit, gridRow, 2);
        // The radio buttons share one parent box, so Qt keeps them exclusive: checking one
        // unchecks the other.
        if (rows::hasChoice(r)) {
            row.choice = new QRadioButton(box);
            row.choice->setObjectName(QString("choice%1").arg(r));
            grid->addWidget(row.choice, gridRow, 3);
            connect(row.choice, &QRadioButton::toggled, this, &MainWindow::slotChoiceToggled);
        }
    }
    parameters[rows::length].name->setText(tr("L"));
    parameters[rows::length].name->setToolTip(tr("Transmission Line Length"));
    parameters[rows::length].value->setText("100");
    return box;
}

QGroupBox *MainWindow::createRfBox()
{
    auto *box = new QGroupBox(tr("RF Properties"), this);
    QGridLayout *grid = boxGrid(box);
    // One slot for each RF row, in row order. The loop below indexes this table with the row
    // number, so a further RF row needs a further entry here.
    void (MainWindow::*const synthesizeSlots[])() = {&MainWindow::slotSynthesize1, &MainWindow::slotSynthesize2,
                                                     &MainWindow::slotSynthesize3, &MainWindow::slotSynthesize4};
    for (int r = 0; r < rows::rfCount; ++r) {
        rf[r].name = rightLabel(QString(), box);
        rf[r].value = new QLineEdit(box);
        rf[r].value->setObjectName(QString("rf%1").arg(r));
        rf[r].value->setValidator(validator);
        rf[r].value->setAlignment(Qt::AlignRight);
        // Wide enough for any six-digit value: beside a long name ("Z_even = 2*Z_common")
        // the field kept about 45 px and showed "5.1245" of 65.1245.
        rf[r].value->setMinimumWidth(valueFieldWidth(rf[r].value));
        rf[r].unit = new QLabel(box);
        grid->addWidget(rf[r].name, r, 0);
        grid->addWidget(rf[r].value, r, 1);
        grid->addWidget(rf[r].unit, r, 2);
        // textChanged also fires when a model writes a result into the field. The ready test in
        // synthesizeFrom keeps that from starting a synthesis of the value just computed.
        connect(rf[r].value, &QLineEdit::textChanged, this, synthesizeSlots[r]);
    }
    return box;
}

QGroupBox *MainWindow::createResultsBox()
{
    auto *box = new QGroupBox(tr("Results"), this);
    QGridLayout *grid = boxGrid(box);
    for (int r = 0; r < rows::resultCount; ++r) {
        results[r].name = rightLabel(QString(), box);
        results[r].value = new QLabel(box);
        results[r].value->setObjectName(QString("result%1").arg(r));
        // A long result text may widen the window, but must not hold it wide afterwards.
        results[r].value->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Values are for copying: selectable, with a menu to copy one or all of them.
        results[r].value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        results[r].value->setContextMenuPolicy(Qt::CustomContextMenu);
        // popup() returns at once, so the menu cannot live on the stack; it deletes itself when it
        // closes. The row number is captured by value because the loop variable is gone by then.
        connect(results[r].value, &QLabel::customContextMenuRequested, this, [this, r](const QPoint &pos) {
            QMenu *menu = createResultMenu(r);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(results[r].value->mapToGlobal(pos));
        });
        grid->addWidget(results[r].name, r, 0);
        grid->addWidget(results[r].value, r, 1);
    }
    results[rows::skinDepth].name->setText(tr("Skin Depth: "));
    return box;
}

QLayout *MainWindow::createClipboardButtons()
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(3);
    componentButton = new QPushButton(tr("Copy Component to Clipboard"), this);
    componentButton->setObjectName("copyComponent");
    circuitButton = new QPushButton(tr("Copy to Clipboard inclusive Circuit"), this);
    circuitButton->setObjectName("copyCircuit");
    layout->addWidget(componentButton);
    layout->addWidget(circuitButton);
    connect(componentButton, &QPushButton::clicked, this, &MainWindow::slotTranslineToClipboard);
    connect(circuitButton, &QPushButton::clicked, this, &MainWindow::slotCircuitToClipboard);

    fieldCheckButton = new QPushButton(tr("Check with Field Solver"), this);
    fieldCheckButton->setObjectName("fieldCheck");
    plotButton = new QPushButton(tr("Sweep and Plot..."), this);
    plotButton->setObjectName("plot");
    dispersionButton = new QPushButton(QString::fromUtf8("\u03b5") + tr("eff(f), Z0(f)"), this);
    dispersionButton->setObjectName("dispersion");
    dispersionButton->setToolTip(tr("Dispersion: effective permittivity and impedance over frequency"));
    // Auto-default is turned off here for these three buttons; connectInputRows does the same for
    // the remaining ones.
    for (QPushButton *b : {fieldCheckButton, plotButton, dispersionButton}) {
        b->setAutoDefault(false);
        layout->addWidget(b);
    }
    connect(fieldCheckButton, &QPushButton::clicked, this, &MainWindow::fieldCheck);
    connect(plotButton, &QPushButton::clicked, this, &MainWindow::plot);
    connect(dispersionButton, &QPushButton::clicked, this, &MainWindow::dispersion);
    return layout;
}

// Runs after all boxes are built, since it sets up every row that has a value field, and before
// the models exist.
void MainWindow::connectInputRows()
{
    // In a dialog every push button is a default button, so Enter in a value
    // field would copy to the clipboard or repaint; the rows recalculate anyway.
    for (QPushButton *button : {paintButton, calculateButton, componentButton, circuitButton})
        button->setAutoDefault(false);

    // Every input edit recalculates; the models' own writes are caught by the ready flag.
    for (int r = 0; r < rows::parameterCount; ++r) {
        // Not every index has widgets; an entry without a value field is skipped.
        ParameterRow &row = parameters[r];
        if (!row.value)
            continue;
        row.value->setObjectName(QString("parameter%1").arg(r));
        row.name->setObjectName(QString("name%1").arg(r));
        // The material rows edit through their QuantityBox, aligned and connected below.
        if (r == rows::frequency || r > rows::permeability) {
            row.value->setAlignment(Qt::AlignRight);
            connect(row.value, &QLineEdit::textChanged, this, &MainWindow::slotAnalyze);
        }
        if (row.unit) {
            row.unit->setObjectName(QString("unit%1").arg(r));
            // activated comes from the user's choice of a unit, so setting a unit index in code
            // does not start a calculation.
            connect(row.unit, &QComboBox::activated, this, &MainWindow::slotAnalyze);
        }
    }
    // Connected to the box and not to its line edit, so that both typing and picking a list entry
    // arrive as one kind of signal.
    for (QuantityBox *box : materials) {
        box->lineEdit()->setAlignment(Qt::AlignRight);
        connect(box, &QComboBox::editTextChanged, this, &MainWindow::slotAnalyze);
    }
    connect(typeList, &QListWidget::currentRowChanged, this, &MainWindow::slotTypeChanged);
}

void MainWindow::createModels()
{
    // Models, in list order; the window adds their list items.
    view = std::make_unique<WidgetRowView>(parameters, rf, results, pictureBox, picture);
    // The view refers to the window's row tables, and the models write through the view. Both
    // therefore need the finished widgets, and the models have to go before the view does.
    models = createLineModels(view.get());
    // One list item for each model in the same order: the list row is used directly as the index
    // into models.
    for (const auto &model : models)
        new QListWidgetItem(QIcon(model->pictureResource()), QString(), typeList);
    // This parse only prepares the drawing; nothing is solved yet.
    if (ArbitraryLine *line = arbitraryLine())
        line->parseDefinition(definitionEditor->toPlainText(), false);
}

MainWindow::~MainWindow()
{
    // Models first: they hold the row view, which points at widgets owned by this window.
    models.clear();
}

// Returns null while no row is selected (row -1) or when the row has no model, so callers test the
// result.
TransmissionLine *MainWindow::currentModel() const
{
    const int row = typeList->currentRow();
    return row >= 0 && row < int(models.size()) ? models[row].get() : nullptr;
}

// Gives null if there are no models or the last one is of another class; callers check before use.
ArbitraryLine *MainWindow::arbitraryLine() const
{
    // The user-defined cross section is always the last entry of the list.
    return models.empty() ? nullptr : dynamic_cast<ArbitraryLine *>(models.back().get());
}

// ---------------------------------------------------------------- start-up

QPoint MainWindow::placement(QPoint saved, const QRect &available)
{
    // Works in coordinates relative to the available area. At least 20 pixels must remain on it:
    // with a width of 1920, x = 1900 is kept and x = 1901 becomes 0.
    if (saved.x() > available.width() - 20)
        saved.setX(0);
    if (saved.y() > available.height() - 20)
        saved.setY(0);
    return saved;
}

// Treats the two axes independently with the same rule: first settle a size, then move the window
// so that this size fits. The result starts inside the available area even if the saved numbers
// are nonsense.
QRect MainWindow::fittedGeometry(const QRect &saved, const QRect &available, const QSize &minimumSize)
{
    // Work in 64 bits: a saved size near INT_MAX must not overflow x + width.
    auto fit = [](qint64 pos, qint64 size, qint64 minimum, qint64 start, qint64 extent, qint64 &outPos,
                  qint64 &outSize) {
        // A zero or negative saved size means there is none to restore, so the minimum is taken.
        if (size <= 0)
            size = minimum;
        // On a screen smaller than the minimum size the screen wins, so the lower bound drops to
        // the extent. The upper bound is at least 1, which keeps the bounds in the order
        // std::clamp requires.
        size = std::clamp<qint64>(size, std::min(minimum, extent), std::max<qint64>(extent, 1));
        // Pulls the far edge back inside: position 1500 with size 800 on an extent of 1920
        // starting at 0 ends at 2300, so the position becomes 1120.
        if (pos + size > start + extent)
            pos = start + extent - size;
        // Applied last, so that the left or top edge wins; a position before the start of the area
        // is moved to the start.
        outPos = std::max(pos, start);
        outSize = size;
    };
    qint64 x, y, w, h;
    fit(saved.x(), qint64(saved.width()), minimumSize.width(), available.x(), available.width(), x, w);
    fit(saved.y(), qint64(saved.height()), minimumSize.height(), available.y(), available.height(), y, h);
    return QRect(int(x), int(y), int(w), int(h));
}

// Restores the solver option and the window's place from the settings. The saved position picks
// the screen, and the size is then limited to what that screen offers.
void MainWindow::placeWindow(const Settings &s)
{
    setFieldSolverChosen(s.fieldSolver);
    const QPoint saved(s.x, s.y);
    QScreen *screen = QGuiApplication::screenAt(saved);
    if (!screen) // a point on no screen is measured against the primary one
        screen = QGuiApplication::primaryScreen();
    // Activate the layout first, so that its minimum size wins over a too small saved size.
    if (layout())
        layout()->activate();
    // Without any screen there is nothing to fit to; the saved values are used as they are, with
    // 10 pixels in place of a missing size.
    if (!screen) {
        move(saved);
        resize(s.width > 0 ? s.width : 10, s.height > 0 ? s.height : 10);
        return;
    }
    const QRect available = screen->availableGeometry();
    // placement expects coordinates relative to the screen's area, so its origin is subtracted
    // before and added back after. On a second screen starting at x = 1920, a saved x of 2000 is
    // tested as 80.
    const QPoint pos = placement(saved - available.topLeft(), available) + available.topLeft();
    // The settings may come from a larger screen, or hold any number at all.
    const QRect fitted = fittedGeometry(QRect(pos, QSize(s.width, s.height)), available, minimumSizeHint());
    move(fitted.topLeft());
    resize(fitted.size());
}

// Called again whenever content may have widened the window: after start-up, after showing, and
// once the frame is known.
void MainWindow::fitIntoScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (layout())
        layout()->activate();
    // The frame (title bar, borders) must fit too; the size is that of the client area.
    const QSize frameExtra = (frameGeometry().size() - size()).expandedTo(QSize(0, 0));
    // pos() includes the frame but size() does not, so the frame is added to size and minimum
    // before fitting and taken off again before resizing.
    const QRect fitted = fittedGeometry(QRect(pos(), size() + frameExtra), screen->availableGeometry(),
                                        minimumSizeHint() + frameExtra);
    // Moves and resizes only on a real difference, so a window that already fits gets no further
    // events.
    if (fitted.topLeft() != pos())
        move(fitted.topLeft());
    if (fitted.size() - frameExtra != size())
        resize(fitted.size() - frameExtra);
}

// Keeps chosenSize, the size to return to, apart from sizes the layout forced. Width and height
// are judged separately, as a long text may push just one of them.
void MainWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // shrinkToChosenSize is resizing; recording its target would replace the user's size with a
    // compromise.
    if (shrinking)
        return;
    // A dimension that grew to exactly the layout's minimum was grown by a long
    // text, not chosen by the user; the window goes back once the text is gone.
    const QSize now = event->size(), old = event->oldSize();
    // With an old width of 850 and a layout minimum of 900, growth to exactly 900 is not recorded,
    // while 950 is. An old size of -1, as on the first resize, counts as chosen.
    auto grownByLayout = [](int n, int o, int minimum) { return o >= 0 && n > o && n == minimum; };
    if (!grownByLayout(now.width(), old.width(), minimumWidth()))
        chosenSize.setWidth(now.width());
    if (!grownByLayout(now.height(), old.height(), minimumHeight()))
        chosenSize.setHeight(now.height());
}

// Undoes growth caused by long texts once they are gone. Called at the end of each calculation and
// synthesis, when the new texts are in place.
void MainWindow::shrinkToChosenSize()
{
    if (!chosenSize.isValid() || !layout())
        return;
    // The boxes pass their new minimum sizes up through posted layout requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Needed so that minimumSize() below belongs to the present texts and not to the former ones.
    layout()->activate();
    // Not below the layout's minimum and not above the present size, so this step cannot enlarge
    // the window. Chosen 800x600, minimum 820x500 and present 950x600 give 820x600.
    const QSize target = chosenSize.expandedTo(minimumSize()).boundedTo(size());
    if (target == size())
        return;
    shrinking = true;
    resize(target);
    shrinking = false;
}

void MainWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The rows, filled by the first calculation, may have widened the window since it was placed.
    fitIntoScreen();
    // The window manager adds its frame only after the window is mapped; fit once more then.
    if (!event->spontaneous())
        QTimer::singleShot(200, this, &MainWindow::fitIntoScreen);
}

// Takes the settings by value and overwrites only window place, state and solver option; its other
// fields go to the file as the caller passed them. Returns false after telling the user about a
// failure.
bool MainWindow::saveSettings(const QString &folder, Settings s)
{
    s.x = pos().x();
    s.y = pos().y();
    s.width = width();
    s.height = height();
    s.state = stateString();
    s.fieldSolver = fieldSolverChosen();
    QString error;
    if (writeSettings(folder, s, &error))
        return true;
    QMessageBox::warning(nullptr, tr("Settings not saved"),
                         tr("The settings could not be saved in %1:\n%2\nThe previous settings file is unchanged.")
                             .arg(QDir::toNativeSeparators(folder), error));
    return false;
}

// Writes fields separated and ended by "|". applyState reads them by position, so their order and
// number may not change; new fields belong at the end.
QString MainWindow::stateString() const
{
    // The type by its registry name, so that a type added to the list never changes
    // what a saved state restores.
    const int row = typeList->currentRow();
    const auto &types = lineTypes();
    QString s = (row >= 0 && row < int(types.size()) ? QString::fromLatin1(types[size_t(row)].name) : QString("0")) + '|';
    // Each row gives its text, and a unit index only if it has a unit box; rows::hasUnit has to
    // agree with that on reading.
    for (int r = rows::frequency; r <= rows::property3; ++r) {
        s += parameters[r].value->text() + '|';
        if (parameters[r].unit)
            s += QString::number(parameters[r].unit->currentIndex()) + '|';
    }
    for (int r = rows::dimension1; r <= rows::length; ++r) {
        const ParameterRow &row = parameters[r];
        s += row.value->text() + '|';
        s += QString::number(row.unit->currentIndex()) + '|';
        // A row without a radio button still writes "0", so that each dimension row takes exactly
        // three fields.
        s += QString(row.choice && row.choice->isChecked() ? "1" : "0") + '|';
    }
    // Added fields, after the 27 that older versions read: the definition text and
    // the names of the model rows (so their values keep their meaning on the next
    // start), percent-encoded because the settings line holds no "|", "=" or line feed.
    auto encoded = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    s += encoded(definitionEditor->toPlainText()) + '|';
    for (int r : {rows::property1, rows::property2, rows::property3, rows::dimension1, rows::dimension2,
                  rows::dimension3})
        s += encoded(parameters[r].name->text()) + '|';
    return s;
}

// Restores in three steps: the definition text, then the type with its rows, then the saved values
// over the defaults the type has set. Missing or damaged fields fall back to usable values.
void MainWindow::applyState(const QString &state)
{
    auto select = [this](int index) {
        // The list sends no signal when the row stays the same, hence the direct call.
        if (typeList->currentRow() == index)
            slotTypeChanged(index); // no row change signal, but the rows must be set up
        else
            typeList->setCurrentRow(index);
    };
    // Too short to hold a saved state, as on a first start: take the first type with the values
    // already in the rows.
    if (state.length() < 10) {
        select(0);
        ready = true;
        return;
    }
    const QStringList fields = state.split('|');
    // The type's name; states of older versions hold its list row.
    bool isNumber = false;
    // toInt reports through isNumber which form the first field has, a list row or a name.
    int index = fields.value(0).toInt(&isNumber);
    if (!isNumber) {
        const auto &types = lineTypes();
        const auto found = std::find_if(types.begin(), types.end(),
                                        [&](const LineType &t) { return fields.value(0) == QLatin1String(t.name); });
        // A name that is not registered selects the first type.
        index = found == types.end() ? 0 : int(found - types.begin());
    }
    if (index < 0 || index >= typeList->count())
        index = 0;

    // Added fields: the definition text (parsed before the type is selected, so
    // that the arbitrary line shows it), then the names of the model rows.
    constexpr int definitionField = 27;
    auto decoded = [](const QString &field) { return QUrl::fromPercentEncoding(field.toLatin1()); };
    // The closing "|" makes split() return one empty piece more. A state of 27 fields yields 28
    // pieces, so more than 28 are needed before piece 27 counts as a definition.
    if (fields.size() > definitionField + 1) {
        definitionEditor->setPlainText(decoded(fields[definitionField]));
        if (ArbitraryLine *line = arbitraryLine())
            line->parseDefinition(definitionEditor->toPlainText(), false);
    }
    // Runs slotTypeChanged, which names the rows, calculates once and leaves ready set.
    select(index);

    // Lowered again, because each value written below would otherwise start a calculation from a
    // half-restored set of rows.
    ready = false;
    int f = 1;
    // Reads the fields one after another, starting behind the type. Past the end value() gives an
    // empty string, so a short state cannot read out of range.
    auto next = [&] { return fields.value(f++); };
    for (int r = 0; r < rows::parameterCount; ++r) {
        if (!rows::exists(r))
            continue;
        view->setParameterText(r, next());
        if (rows::hasUnit(r)) {
            bool ok = false;
            // The field is consumed even if it is unreadable, so that the rows after it stay in
            // step.
            const int unit = next().toInt(&ok);
            if (ok) // an unknown unit keeps the row's initial one
                view->setUnitIndex(r, unit);
        }
        if (r >= rows::dimension1) {
            // Taken for each dimension row, with or without a radio button, to match the three
            // fields stateString writes.
            const bool checked = next() == "1";
            if (rows::hasChoice(r))
                view->setChoiceChecked(r, checked);
        }
    }
    // A row the selected type does not use keeps the name of the type its value
    // belongs to, so that choosing that type later keeps the value.
    int nameField = definitionField + 1;
    for (int r : {rows::property1, rows::property2, rows::property3, rows::dimension1, rows::dimension2,
                  rows::dimension3}) {
        QLabel *name = parameters[r].name;
        // The names of rows in use were just set by the selected type and are left alone. The test
        // on nameField + 1 leaves out the empty piece behind the last "|".
        if (nameField + 1 < fields.size() && (name->isHidden() || name->text().isEmpty()))
            name->setText(decoded(fields[nameField]));
        // Advances for skipped rows too, since a name was saved for each of the six.
        ++nameField;
    }
    // One calculation for all restored values; it is called directly because slotAnalyze would
    // return while ready is false.
    calculateCurrent();
    ready = true;
    if (isVisible())
        fitIntoScreen();
}

// ---------------------------------------------------------------- slots

void MainWindow::slotAbout()
{
    QMessageBox::about(this, tr("About..."),
                       "<b>" + title() + "</b><br>" + tr("Copyright (C) 2026 by the Veltram team") +
                           "<br><br><b>" +
                           tr("This is free software; see the source for copying conditions. "
                              "There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR "
                              "A PARTICULAR PURPOSE.") +
                           "</b>");
}

void MainWindow::slotAboutQt()
{
    QMessageBox::aboutQt(this, tr("About Qt"));
}

void MainWindow::slotHelp()
{
    const QString first = tr(
        "This application is an analysis and synthesis tool for\n"
        "calculating the electrical and physical properties of\n"
        "RF transmission lines.\n\n"
        "Choose the wanted transmission line type from the\n"
        "list on the left-hand side. Change the parameters in\n"
        "the edit fields. The result is immediately calculated\n"
        "and displayed. The meaning of the parameters can be seen\n"
        "in the symbolic picture of the chosen transmission line.\n"
        "Furthermore every parameter is explained in a tooltip\n"
        "that will be displayed as soon as the cursor stays for\n"
        "some time above the name in front of the edit fields.\n\n"
        "Use the buttons in the lower right-hand side to put the\n"
        "transmission line into the clipboard. Afterwards it can\n"
        "be easily pasted into a schematic.\n\n"
        "A symbolic picture of the chosen transmission line is\n"
        "displayed in the middle of the window.\n"
        "Conducting material is orange,\n"
        "insulating material (e.g. the substrate) is gray.");
    const QString second = tr(
        "*** Arbitrary Cross Section ******************************\n"
        "The last item in the list is a user-defined transmission line.\n"
        "I.e. it uses the boundary element method (BEM) to calculate\n"
        "the quasi-static parameters from the cross-section of the line.\n"
        "The domain must be large enough that the field at its borders\n"
        "is negligible. (Otherwise a warning is displayed.)\n"
        "The user enters the geometry of the cross section in the text\n"
        "field and shows it with the 'Paint' button. With the mouse wheel\n"
        "and the mouse button, the picture can be zoomed and moved.\n"
        "Each user text line contains one entry, i.e. one of the\n"
        "following:\n\n"
        "A comment starts with %.\n"
        "line with length unit =>  unit [m,cm,mm,\u00b5m,um,nm,inch,mil]\n"
        "change of default mesh (10 and 0.005) =>  mesh <minNumber> <relSize>\n"
        "set roughness of metal surface =>  roughness <value in meters>\n"
        "variable definitions start with @ =>  @<name>=<value>\n"
        "dielectric block =>  <name>: <er> <tand> <color> <polygon>\n"
        "signal conductor =>  <name>: signal <resistivity> <color> <polygon>\n"
        "ground conductor =>  <name>: gnd <resistivity> <color> <polygon>\n"
        "<polygon> is a list of coordinates =>  x1/y1 x2/y2 x3/y3 ...\n"
        "Polygons must not overlay with each other!\n"
        "Differential lines must contain two signal definitions,\n"
        "one with key word \"posSignal\" and one with \"negSignal\".");
    const QString models = tr(
        "*** Line models and their validity ******************************\n"
        "Microstrip: Hammerstad and Jensen (1980) with their thickness\n"
        "  correction, dispersion of Kirschning and Jansen (1982);\n"
        "  0.1 <= W/H <= 100, 1 <= er <= 20, H/lambda0 <= 0.13.\n"
        "Coupled microstrip: Kirschning and Jansen (1984);\n"
        "  0.1 <= W/H <= 10, 0.1 <= S/H <= 10, 1 <= er <= 18.\n"
        "Stripline, coupled stripline: Cohn's closed forms for thick\n"
        "  strips, losses by Wheeler's incremental-inductance rule;\n"
        "  TEM, valid up to the single-mode limit shown.\n"
        "Coplanar waveguide (with backside): conformal mapping (Wen 1969,\n"
        "  Ghione and Naldi 1984), dispersion of Frankel et al. (1991),\n"
        "  empirical thickness correction; up to the single-mode limit.\n"
        "Coupled coplanar waveguide: conformal mapping of the even and odd\n"
        "  mode, empirical thickness corrections, no dispersion.\n"
        "Slotline: curve fits of Janaswamy and Schaubert (1986) for\n"
        "  2.22 <= er <= 9.8 and of Garg and Gupta (1976) above er 9.8.\n"
        "Coaxial cable: exact TEM formulas, below the TE11 cut-off.\n"
        "Twisted pair: Lefferson (1971), twist angle in the permittivity.\n"
        "Rectangular waveguide: exact TE10 mode, between its cut-off and\n"
        "  the next mode (the single-mode range shown).\n"
        "Arbitrary cross section: quasi-static boundary elements.\n"
        "\"Check with Field Solver\" compares a closed form with the field solution.");
    // A dialog of its own, not a message box: the text must scroll on a small screen.
    QDialog help(this);
    // The object names of the dialog and its text let other code find them among the window's
    // children.
    help.setObjectName("helpDialog");
    help.setWindowTitle(tr("Help..."));
    auto *layout = new QVBoxLayout(&help);
    auto *text = new QPlainTextEdit(first + "\n\n" + second + "\n\n" + models, &help);
    text->setObjectName("helpText");
    text->setReadOnly(true);
    // Read only, but the keys still scroll (Page Down, Ctrl+End).
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &help);
    connect(buttons, &QDialogButtonBox::accepted, &help, &QDialog::accept);
    layout->addWidget(buttons);
    const QFontMetrics fm(text->font());
    // Aims at 66 characters by 52 lines in the text's own font plus some room for margins and
    // button, then is limited to nine tenths of the screen.
    QSize wanted(fm.horizontalAdvance(QString(66, 'x')) + 40, fm.lineSpacing() * 52 + 60);
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    help.resize(wanted);
    // exec() blocks until the dialog closes, so both it and its children can belong to this stack
    // frame.
    help.exec();
}

// Entry point for edits of input rows and units. While ready is false the change came from the
// program, and whoever lowered the flag calculates afterwards if needed.
void MainWindow::slotAnalyze()
{
    if (!ready)
        return;
    calculateCurrent();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape, which here would end the whole program window. Escape with a
    // modifier and all other keys go on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// A null solvedDefinition means that no valid solution is shown; a successful solve stores its
// text there, a failed one resets it.
bool MainWindow::arbitraryHasResults() const
{
    return !solvedDefinition.isNull();
}

// An empty problem removes the mark. Text, tooltip and colour change together, so a marked field
// explains itself when the cursor rests on it.
void MainWindow::markField(QLineEdit *field, const QString &problem)
{
    // The palette, not a style sheet: it survives the style and the translation.
    QPalette palette = field->style()->standardPalette();
    if (!problem.isEmpty())
        palette.setColor(QPalette::Base, QColor(255, 200, 200));
    // A default-constructed palette gives the field back to inherited colours instead of freezing
    // the present ones.
    field->setPalette(problem.isEmpty() ? QPalette() : palette);
    field->setToolTip(problem);
    // The property is what clearRfMarks asks for, so that it resets only fields that carry a mark.
    field->setProperty("problem", problem);
}

// Goes through all rows rather than stopping at the first bad one, so that each unreadable field
// is marked at once and repaired fields lose their mark in the same pass.
bool MainWindow::checkInputFields()
{
    bool allReadable = true;
    for (ParameterRow &row : parameters) {
        if (!row.value)
            continue;
        // Rows the current type does not show are not read by it.
        const bool readable = !row.value->isVisibleTo(this) || isReadableNumber(row.value->text());
        markField(row.value, readable ? QString() : tr("Not a number: \"%1\"").arg(row.value->text()));
        allReadable = allReadable && readable;
    }
    return allReadable;
}

void MainWindow::clearRfMarks()
{
    // Testing the property first spares fields without a mark, whose tooltip may say that the type
    // has no synthesis.
    for (RfRow &row : rf)
        if (!row.value->property("problem").toString().isEmpty())
            markField(row.value, QString());
}

// Empties the RF rows and the RLGC box and writes "not calculated" into the results, so that no
// number from an earlier input stays beside the new one.
void MainWindow::showNotCalculated()
{
    // Saved and restored, not simply set to true: calculateCurrent calls this while it holds the
    // flag down itself.
    const bool wasReady = ready;
    ready = false;
    for (int r = 0; r < rows::rfCount; ++r)
        view->setRfText(r, QString());
    rlgcBox->showLine(nullptr);
    // Starts at row 1, so what row 0 shows is left as it is. Hidden rows get an empty text.
    for (int r = 1; r < rows::resultCount; ++r)
        view->setResultText(r, results[r].name->isHidden() ? QString() : tr("not calculated"));
    ready = wasReady;
}

// The common path for every analysis: check the input, run the closed form, let the field solution
// replace it if chosen, then refresh the derived displays. It does not test ready, so callers that
// hold the flag down can use it too.
void MainWindow::calculateCurrent()
{
    TransmissionLine *model = currentModel();
    if (!model)
        return;
    clearRfMarks();
    // Text that is not a number is marked, and no result is computed from it.
    if (!checkInputFields()) {
        // The skin depth would rest on the unreadable input as well, so it is blanked here.
        view->setResultText(rows::skinDepth, QString());
        showNotCalculated();
        return;
    }
    // The model writes into the RF fields, whose change signals lead to synthesizeFrom; without
    // the flag an analysis would start a synthesis. The former value is put back because callers
    // may have lowered it already.
    const bool wasReady = ready;
    ready = false;
    model->calculate();
    // Comes after calculate(), so that the closed form's results are in place if the field solver
    // does not apply or fails.
    applyFieldSolution(model);
    // Follows the field solution, so the box is filled from the model's final state.
    rlgcBox->showLine(model);
    // The user-defined line has numbers only after a solve; until then its rows must not look like
    // results.
    if (model == arbitraryLine() && !arbitraryHasResults())
        showNotCalculated();
    ready = wasReady;
    // Waits until all rows have their new texts, since their widths decide how far the window can
    // shrink.
    shrinkToChosenSize();
}

// Marks the fields whose wanted value could not be reached. The caller must have checked that a
// model is selected, because the outcome is read from it directly.
void MainWindow::showSynthesisOutcome(int rfRow)
{
    TransmissionLine *model = currentModel();
    // Asks the side that did the synthesis: synthesizeFrom chooses by the same test, so the two
    // cannot disagree.
    const SynthesisOutcome &o = fieldSolverApplies(model) ? fieldMode->synthesisOutcome() : model->synthesisOutcome();
    clearRfMarks();
    if (!o.failed())
        return;
    const QString note = TransmissionLine::synthesisMessage(o);
    // The two impedances of a coupled line are sought together, so a failure is shown on both and
    // not just on the edited one.
    if (o.coupled) {
        markField(rf[rows::zEven].value, note);
        markField(rf[rows::zOdd].value, note);
    } else {
        markField(rf[rfRow].value, note);
    }
}

// The reverse path: an edited RF value is the target and the dimensions are the result. Either the
// field solver or the closed-form model does the work, and both write their rows while ready is
// low.
void MainWindow::synthesizeFrom(int rfRow)
{
    if (!ready)
        return;
    TransmissionLine *model = currentModel();
    if (!model)
        return;
    // Leaves the dimensions and results untouched when an input cannot be read; the fields have
    // been marked by then.
    if (!checkInputFields())
        return;
    // Before its first solve the user-defined line has no impedance or length relation to work
    // from.
    if (model == arbitraryLine() && !arbitraryHasResults())
        return;
    ready = false;
    if (fieldSolverApplies(model))
        applyFieldSolution(model, rfRow);
    else
        model->synthesizeFrom(rfRow);
    rlgcBox->showLine(model);
    showSynthesisOutcome(rfRow);
    // Can be set outright, since this point is reached only if the flag was up on entry.
    ready = true;
    shrinkToChosenSize();
}

// textChanged does not say which row it came from, so each RF row has a slot of its own that
// supplies the index.
void MainWindow::slotSynthesize1() { synthesizeFrom(rows::z0); }
void MainWindow::slotSynthesize2() { synthesizeFrom(rows::angle); }
void MainWindow::slotSynthesize3() { synthesizeFrom(rows::angleEven); }
void MainWindow::slotSynthesize4() { synthesizeFrom(rows::angleOdd); }

// Prepares the window for a newly selected type: boxes, row names, read-only fields and buttons
// first, then one calculation. applyState also calls it directly when the row does not change.
void MainWindow::slotTypeChanged(int index)
{
    if (index < 0 || index >= int(models.size()))
        return;
    TransmissionLine *model = models[index].get();
    const bool arbitrary = model == arbitraryLine();
    // The user-defined line takes its material data from the definition text, so the two boxes
    // exclude each other.
    propertiesBox->setVisible(!arbitrary);
    definitionBox->setVisible(arbitrary);

    // setupGui rewrites row names and fields; no slot may calculate until the new set is complete.
    ready = false;
    model->setupGui();
    // The impedance rows of a type without synthesis are results only.
    const int impedanceRows = model->isCoupled() ? 2 : 1;
    for (int r = 0; r < rows::rfCount; ++r) {
        // For a coupled line rows 0 and 1 hold impedances, for others row 0 alone. The length rows
        // stay editable even if the type cannot synthesize.
        const bool result = r < impedanceRows && !model->canSynthesize();
        rf[r].value->setReadOnly(result);
        rf[r].value->setToolTip(result ? tr("Computed by \"Calculate\"; this line type has no synthesis.") : QString());
    }
    updateAnalysisButtons();
    calculateCurrent();
    ready = true;
}

// Offers only the tools that make sense for the selected type.
void MainWindow::updateAnalysisButtons()
{
    TransmissionLine *model = currentModel();
    if (!model || !fieldCheckButton)
        return;
    fieldCheckButton->setVisible(fieldcheck::supports(*model));
    // The box is greyed but keeps its tick, so the choice is in force again when a supported type
    // is selected; fieldSolverApplies tests the support itself.
    if (fieldSolverBox)
        fieldSolverBox->setEnabled(fieldsolved::Mode::supports(*model));
    // A sweep reruns the closed form; the arbitrary line would need a solve per point.
    plotButton->setVisible(model != arbitraryLine());
    // The dispersion plot belongs to the single microstrip model, hence the cast to that class.
    dispersionButton->setVisible(dynamic_cast<Microstrip *>(model) != nullptr);
}

// Runs the check on the current model, restores what the window showed, and only then opens the
// dialog.
void MainWindow::fieldCheck()
{
    TransmissionLine *model = currentModel();
    if (!model || !fieldcheck::supports(*model))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The check recalculates the model, which writes to the rows; the flag keeps those writes from
    // starting further work.
    ready = false;
    const fieldcheck::Check check = fieldcheck::run(*model);
    // The check leaves the closed form's results in the model; the field-solved ones come back.
    applyFieldSolution(model);
    ready = true;
    QApplication::restoreOverrideCursor();
    FieldCheckDialog dialog(check, this);
    // The dialog emits before it closes, so openAsArbitrary changes the type while exec() is still
    // running. The check was declared before the dialog and outlives it.
    connect(&dialog, &FieldCheckDialog::openDefinition, this, &MainWindow::openAsArbitrary);
    dialog.exec();
}

bool MainWindow::fieldSolverChosen() const { return fieldSolverBox && fieldSolverBox->isChecked(); }

// setChecked signals only a real change, which then recalculates if ready is set.
void MainWindow::setFieldSolverChosen(bool chosen)
{
    if (fieldSolverBox)
        fieldSolverBox->setChecked(chosen);
}

// The single test for whether the field solution replaces the closed form; analysis, synthesis and
// outcome display share it. A null model gives false.
bool MainWindow::fieldSolverApplies(TransmissionLine *model) const
{
    return model && fieldMode && fieldSolverChosen() && fieldsolved::Mode::supports(*model);
}

// A row of 0 or more asks for a synthesis from that RF row, a negative one for an analysis.
// Without the option or a supported type it leaves the model's results alone.
void MainWindow::applyFieldSolution(TransmissionLine *model, int synthesisRow)
{
    if (!fieldSolverApplies(model))
        return;
    // Edits of the frequency or the length keep the cached solution: no wait cursor then.
    const bool solving = synthesisRow >= 0 || fieldMode->needsSolve(*model);
    // Override cursors form a stack in Qt, so this pair may run inside fieldCheck, which has set a
    // wait cursor of its own.
    if (solving)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays empty for a synthesis, whose failure is reported on the RF fields by
    // showSynthesisOutcome; the check box then gets its normal tooltip.
    QString message;
    if (synthesisRow >= 0)
        fieldMode->synthesizeFrom(*model, synthesisRow);
    else
        message = fieldMode->apply(*model);
    if (solving)
        QApplication::restoreOverrideCursor();
    // Without a field solution the closed form's results stay; the option says why.
    fieldSolverBox->setToolTip(message.isEmpty() ? tr("Impedance, effective permittivity and losses from the "
                                                      "boundary element solution of the cross section instead "
                                                      "of the closed-form model")
                                                 : tr("The field solver cannot solve this line: %1").arg(message));
}

// Puts a definition into the editor of the user-defined line and draws it. It is not solved here:
// the user may want to edit it before pressing "Calculate".
void MainWindow::openAsArbitrary(const QString &definition)
{
    const int index = int(models.size()) - 1; // the arbitrary line is the last type
    if (index < 0 || models[size_t(index)].get() != arbitraryLine())
        return;
    // Selected first, so that the definition box is visible and the picture belongs to this type
    // when the drawing is refreshed.
    typeList->setCurrentRow(index);
    definitionEditor->setPlainText(definition);
    // The text normally differs from the one solved last, and the paint slot then drops the old
    // results.
    slotPaintDefinition();
}

// Returns null if no type is selected or it is the user-defined line. The plot is a child of the
// window and deletes itself on closing, so callers must not keep the pointer.
PlotView *MainWindow::openPlot()
{
    const int index = typeList->currentRow();
    if (index < 0 || index >= int(lineTypes().size()) || currentModel() == arbitraryLine())
        return nullptr;
    auto *plot = new PlotView(lineTypes()[size_t(index)], *view, this);
    plot->setAttribute(Qt::WA_DeleteOnClose);
    plot->show();
    return plot;
}

void MainWindow::plot() { openPlot(); }

// Opens the same plot window and asks it at once for the dispersion curves.
void MainWindow::dispersion()
{
    if (PlotView *plot = openPlot())
        plot->slotDispersion();
}

// Switching sends toggled from both buttons. Qt unchecks the old one before the new one reports,
// so the last call comes from the checked button and labels it "change". The state argument can
// therefore be ignored.
void MainWindow::slotChoiceToggled(bool)
{
    if (sender() == parameters[rows::dimension1].choice) {
        parameters[rows::dimension1].choice->setText(tr("change"));
        parameters[rows::dimension2].choice->setText(tr("fix"));
    } else {
        parameters[rows::dimension2].choice->setText(tr("change"));
        parameters[rows::dimension1].choice->setText(tr("fix"));
    }
}

// Shared by both copy buttons; the flag decides whether the schematic includes a circuit around
// the component.
void MainWindow::copyToClipboard(bool withCircuit)
{
    TransmissionLine *model = currentModel();
    if (!model)
        return;
    if (model == arbitraryLine() && !arbitraryHasResults()) {
        QMessageBox::critical(this, tr("Error"), tr("Nothing is calculated yet: press \"Calculate\" first."),
                              QMessageBox::Ok);
        return;
    }
    const QString text = model->createSchematic(withCircuit);
    // A schematic that could not be built is returned as a message in the same string. The
    // clipboard function tells the two apart by the leading "<" and refuses the message, which is
    // then shown.
    if (!putSchematicOnClipboard(text, valuesText()))
        QMessageBox::critical(this, tr("Error"), text, QMessageBox::Ok);
}

// Collects the picture title and the shown rows as lines of the form "name: value unit". It serves
// the schematic copy as plain text and the "Copy All Values" menu entry.
QString MainWindow::valuesText() const
{
    static const QRegularExpression tag("<[^>]*>");
    // Names are rich text, so the tags are removed: "Z<sub>0</sub>" becomes "Z0".
    auto plain = [](QString s) { return s.remove(tag).trimmed(); };
    auto named = [&](const QLabel *name) {
        QString n = plain(name->text());
        // Result names end with a colon already; it is cut so that "Skin Depth: " does not end up
        // with two.
        return n.endsWith(':') ? n.chopped(1).trimmed() : n;
    };
    QStringList lines;
    lines << pictureBox->title();
    for (const ParameterRow &row : parameters) {
        if (!row.value || row.value->isHidden() || !row.name || row.name->isHidden())
            continue;
        const QWidget *field = row.value;
        // A material row is hidden through its QuantityBox, while the line edit inside is not
        // hidden itself, so the box has to be asked.
        if (row.value->parentWidget() && qobject_cast<QuantityBox *>(row.value->parentWidget()))
            field = row.value->parentWidget();
        if (field->isHidden())
            continue;
        const QString unit = row.unit && !row.unit->isHidden() ? " " + row.unit->currentText() : QString();
        lines << named(row.name) + ": " + row.value->text() + unit;
    }
    for (const RfRow &row : rf)
        if (!row.name->isHidden() && !row.value->text().isEmpty())
            lines << named(row.name) + ": " + row.value->text() + " " + row.unit->text();
    for (const ResultRow &row : results)
        if (!row.name->isHidden() && !row.value->text().isEmpty())
            lines << named(row.name) + ": " + row.value->text();
    return lines.join('\n') + '\n';
}

// The menu belongs to the window; the caller decides when it is deleted. An index outside the
// result rows gives an empty menu.
QMenu *MainWindow::createResultMenu(int row)
{
    auto *menu = new QMenu(this);
    if (row < 0 || row >= rows::resultCount)
        return menu;
    QLabel *label = results[row].value;
    menu->addAction(tr("&Copy"), this, [label] {
        // Copies just the marked part if there is one, otherwise the whole text.
        const QString text = label->hasSelectedText() ? label->selectedText() : label->text();
        QGuiApplication::clipboard()->setText(text);
    });
    menu->addAction(tr("Copy &All Values"), this, [this] { QGuiApplication::clipboard()->setText(valuesText()); });
    return menu;
}

void MainWindow::slotTranslineToClipboard() { copyToClipboard(false); }
void MainWindow::slotCircuitToClipboard() { copyToClipboard(true); }

// Parses, meshes and solves the definition text in the foreground, with a small box telling the
// user to wait. Only a complete success stores the text as solvedDefinition; each failure clears
// the results.
void MainWindow::slotApplyDefinition()
{
    ArbitraryLine *line = arbitraryLine();
    if (!line || currentModel() != line)
        return;

    // The solve blocks the event loop, so the box is drawn before it starts.
    QPointer<QMessageBox> wait = new QMessageBox(QMessageBox::NoIcon, tr("Wait"), tr("computing..."), QMessageBox::Ok, this,
                                 Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    // There is nothing to confirm and no way to cancel, so the button the message box brings along
    // is hidden.
    wait->button(QMessageBox::Ok)->hide();
    wait->show();
    // Lets the box appear but holds back keys and clicks, so no edit or second "Calculate" can
    // start in the middle of this slot.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    wait->repaint();

    // Read once, so that the text remembered after the solve is exactly the one that was parsed.
    const QString text = definitionEditor->toPlainText();
    const QString error = line->parseDefinition(text, false);
    picture->resetView();
    picture->repaint();
    if (!error.isEmpty()) {
        // Closed before the error message, so the two boxes do not stand on top of each other.
        if (wait)
            wait->close();
        // The drawing is gone with the failed parse; so are the results that belonged to it.
        solvedDefinition = QString();
        showNotCalculated();
        QMessageBox::critical(this, tr("Error"), error, QMessageBox::Ok);
        return;
    }

    line->buildMesh();
    // The solve writes results into the rows, and those must not be taken for the user's edits.
    ready = false;
    // Whether the even and odd rows are shown must follow the text: after a change between one and
    // two signal conductors the rows are set up anew before results are written.
    if (line->isDifferential != view->isRfVisible(rows::angleEven))
        line->setupGui();
    clearRfMarks();
    const double v = line->solve();
    const bool solved = line->calculationError.isEmpty();
    // slotPaintDefinition compares against this text to decide whether the shown results still fit
    // the drawing.
    solvedDefinition = solved ? text : QString();
    if (!solved)
        showNotCalculated();
    ready = true;
    if (wait)
        wait->close();
    if (!solved) {
        QMessageBox::critical(this, tr("Error"), line->calculationError, QMessageBox::Ok);
        return;
    }
    // The result stands but is doubtful if solve() returns more than 0.18. The message shows the
    // excess: 0.25 is reported as 0.07.
    if (v - 0.18 > 0)
        QMessageBox::warning(this, tr("Warning"),
                             tr("Signal conductor too close to boundary.\nResult may be inaccurate. (%1)")
                                 .arg(QString::number(v - 0.18, 'g', 6)));
}

// Draws the text without solving it. Also the last step of slotSetExample and openAsArbitrary
// after they replace the text.
void MainWindow::slotPaintDefinition()
{
    ArbitraryLine *line = arbitraryLine();
    if (!line)
        return;
    const QString text = definitionEditor->toPlainText();
    const QString error = line->parseDefinition(text, true);
    picture->resetView();
    picture->repaint();
    // Results stay only while the drawing shows the cross section they were solved for.
    if (!error.isEmpty() || text != solvedDefinition) {
        solvedDefinition = QString();
        // Called for another type, this would wipe that type's results, so only the user-defined
        // line's own rows are reset.
        if (currentModel() == line)
            showNotCalculated();
    }
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Error"), error, QMessageBox::Ok);
}

// ---------------------------------------------------------------- examples

QString MainWindow::examplesFile() const
{
    return programFolder + "/transmissionlines.txt";
}

// An unreadable file gives a null string. Searches in it find nothing, so the example list is then
// simply empty.
static QString readExamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// An example begins with a name line that starts with "%" and follows an empty line. A "%" line
// without an empty line before it is an ordinary comment inside an example.
QStringList MainWindow::exampleNames() const
{
    const QString text = readExamples(examplesFile());
    QStringList names;
    for (int at = text.indexOf("\n\n%"); at >= 0; at = text.indexOf("\n\n%", at + 3)) {
        const int end = text.indexOf('\n', at + 3);
        // The name starts 3 characters after the match and ends before the line feed. In
        // "x\n\n%Coax\nunit mm" the match is at 1 and the line ends at 8, so 4 characters from 4
        // on give "Coax". Without a line feed the rest of the text is taken.
        names << text.mid(at + 3, end < 0 ? -1 : end - (at + 3));
    }
    return names;
}

// Returns the example from its "%" line up to the empty line before the next one, or a null string
// if no name matches.
QString MainWindow::exampleText(const QString &name) const
{
    const QString text = readExamples(examplesFile());
    // Match the whole name line, so that a name that begins another one finds its own example.
    for (int at = text.indexOf("\n\n%" + name); at >= 0; at = text.indexOf("\n\n%" + name, at + 3)) {
        // First position behind the name. Searching for "Coax" also hits "Coax 2", but a blank
        // stands there instead of a line feed, so the search goes on.
        const int lineEnd = at + 3 + int(name.size());
        if (lineEnd < text.size() && text[lineEnd] != '\n')
            continue;
        const int next = text.indexOf("\n\n%", at + 3);
        // Skips the 2 line feeds but keeps the "%", so the name line stays in the editor as a
        // comment. The last example runs to the end of the file.
        return text.mid(at + 2, next < 0 ? -1 : next - (at + 2));
    }
    return QString();
}

void MainWindow::slotSetExample(const QString &name)
{
    // A null text means the example was not found, for instance because the file has gone since
    // the list was filled; the editor then keeps its content.
    const QString text = exampleText(name);
    if (text.isNull())
        return;
    definitionEditor->setPlainText(text);
    slotPaintDefinition();
}
