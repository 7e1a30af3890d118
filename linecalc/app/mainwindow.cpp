#include "mainwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleValidator>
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
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "arbitraryline.h"
#include "clipboard.h"
#include "graphicwidget.h"
#include "linetypes.h"
#include "quantitybox.h"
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

MainWindow::MainWindow(const QString &folder)
    : QDialog(nullptr), programFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder)
{
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    setWindowTitle(title());

    auto *validator = new QDoubleValidator(this);
    validator->setBottom(0);

    auto *top = new QGridLayout(this);
    top->setSpacing(2);
    top->setContentsMargins(1, 1, 1, 1);
    top->setColumnStretch(1, 5);

    // Menus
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
    top->addWidget(menuBar, 0, 0, 1, 3);

    // Type list
    auto *choiceBox = new QGroupBox(tr("Choice"), this);
    auto *choiceLayout = new QVBoxLayout(choiceBox);
    choiceLayout->setContentsMargins(4, 4, 4, 4);
    typeList = new QListWidget(choiceBox);
    typeList->setObjectName("typeList");
    typeList->setViewMode(QListView::IconMode);
    typeList->setFlow(QListView::LeftToRight);
    typeList->setMovement(QListView::Static);
    typeList->setFixedWidth(145);
    typeList->setIconSize(QSize(115, 115));
    typeList->setItemDelegate(new IconOnlyDelegate(typeList));
    choiceLayout->addWidget(typeList);
    top->addWidget(choiceBox, 1, 0);

    // Middle column: picture, Properties, Definition
    QVBoxLayout *middle = column();
    top->addLayout(middle, 1, 1);

    pictureBox = new QGroupBox(this);
    pictureBox->setObjectName("pictureBox");
    auto *pictureLayout = new QVBoxLayout(pictureBox);
    pictureLayout->setAlignment(Qt::AlignHCenter);
    pictureLayout->setContentsMargins(5, 5, 5, 5);
    picture = new GraphicWidget(pictureBox);
    picture->setObjectName("picture");
    pictureLayout->addWidget(picture);
    middle->addWidget(pictureBox, 20);

    propertiesBox = new QGroupBox(tr("Properties"), this);
    propertiesBox->setObjectName("propertiesBox");
    QGridLayout *properties = boxGrid(propertiesBox);
    const char *const *tables[] = {quantities::permittivityList, quantities::lossTangentList,
                                   quantities::resistivityList, quantities::permeabilityList};
    const QString names[] = {QString::fromUtf8("\u03b5<sub>r</sub>"), QString::fromUtf8("tan \u03b4"),
                             tr("Resistivity"), tr("Conductor ") + QString::fromUtf8("\u03bc<sub>r</sub>")};
    const QString tips[] = {tr("Relative Permittivity of Substrate"), tr("Dielectric Loss Tangent"),
                            tr("Resistivity of Conductor in %1m").arg(QString::fromUtf8("\u03a9")),
                            tr("Relative Permeability of Conductor")};
    for (int r = 1; r <= 8; ++r) {
        ParameterRow &row = parameters[r];
        row.name = rightLabel(QString(), propertiesBox);
        properties->addWidget(row.name, r - 1, 0);
        if (r <= 4) {
            row.name->setText(names[r - 1]);
            row.name->setToolTip(tips[r - 1]);
            materials[r - 1] = new QuantityBox(tables[r - 1], propertiesBox);
            materials[r - 1]->setObjectName(QString("material%1").arg(r));
            row.value = materials[r - 1]->lineEdit();
            properties->addWidget(materials[r - 1], r - 1, 1, 1, 2);
        } else {
            row.value = new QLineEdit(propertiesBox);
            row.value->setValidator(validator);
            row.unit = new UnitComboBox(quantities::LengthUnit, r == 5 || r == 6 ? 0 : 1, propertiesBox);
            properties->addWidget(row.value, r - 1, 1);
            properties->addWidget(row.unit, r - 1, 2);
        }
    }
    parameters[5].name->setText(tr("Roughness"));
    parameters[5].name->setToolTip(tr("RMS Roughness of Conductor"));
    parameters[5].value->setText("0.1");
    middle->addWidget(propertiesBox);

    definitionBox = new QGroupBox(tr("Definition"), this);
    definitionBox->setObjectName("definitionBox");
    QGridLayout *definition = boxGrid(definitionBox);
    definition->addWidget(rightLabel(tr("Examples: "), definitionBox), 0, 0);
    examples = new QComboBox(definitionBox);
    examples->setObjectName("examples");
    examples->addItems(exampleNames());
    definition->addWidget(examples, 0, 1);
    definitionEditor = new QPlainTextEdit(definitionBox);
    definitionEditor->setObjectName("definitionEditor");
    definitionEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    definitionEditor->setPlainText(tr("% Press F1 key for a description of the syntax.") + defaultDefinition());
    definition->addWidget(definitionEditor, 1, 0, 1, 2);
    auto *paintButton = new QPushButton(tr("Paint"), definitionBox);
    paintButton->setObjectName("paint");
    auto *calculateButton = new QPushButton(tr("Calculate"), definitionBox);
    calculateButton->setObjectName("calculate");
    definition->addWidget(paintButton, 2, 0);
    definition->addWidget(calculateButton, 2, 1);
    definitionBox->hide();
    middle->addWidget(definitionBox, 20);

    // Right column: Parameters, Dimensions, RF Properties, Results, buttons
    QVBoxLayout *right = column();
    top->addLayout(right, 1, 2);

    auto *parametersBox = new QGroupBox(tr("Parameters"), this);
    QGridLayout *params = boxGrid(parametersBox);
    parameters[0].name = rightLabel(tr("Frequency"), parametersBox);
    parameters[0].value = new QLineEdit("1", parametersBox);
    parameters[0].value->setValidator(validator);
    parameters[0].unit = new UnitComboBox(quantities::FrequencyUnit, -1, parametersBox);
    params->addWidget(parameters[0].name, 0, 0);
    params->addWidget(parameters[0].value, 0, 1);
    params->addWidget(parameters[0].unit, 0, 2);
    right->addWidget(parametersBox);

    auto *dimensionsBox = new QGroupBox(tr("Dimensions"), this);
    QGridLayout *dims = boxGrid(dimensionsBox);
    for (int r = 10; r <= 13; ++r) {
        ParameterRow &row = parameters[r];
        row.name = rightLabel(QString(), dimensionsBox);
        row.value = new QLineEdit(dimensionsBox);
        row.value->setValidator(validator);
        row.unit = new UnitComboBox(quantities::LengthUnit, 1, dimensionsBox);
        dims->addWidget(row.name, r - 10, 0);
        dims->addWidget(row.value, r - 10, 1);
        dims->addWidget(row.unit, r - 10, 2);
        if (r <= 12) {
            row.choice = new QRadioButton(dimensionsBox);
            row.choice->setObjectName(QString("choice%1").arg(r));
            dims->addWidget(row.choice, r - 10, 3);
            connect(row.choice, &QRadioButton::toggled, this, &MainWindow::slotChoiceToggled);
        }
    }
    parameters[13].name->setText(tr("L"));
    parameters[13].name->setToolTip(tr("Transmission Line Length"));
    parameters[13].value->setText("100");
    right->addWidget(dimensionsBox);

    auto *rfBox = new QGroupBox(tr("RF Properties"), this);
    QGridLayout *rfGrid = boxGrid(rfBox);
    void (MainWindow::*const synthesizeSlots[])() = {&MainWindow::slotSynthesize1, &MainWindow::slotSynthesize2,
                                                     &MainWindow::slotSynthesize3, &MainWindow::slotSynthesize4};
    for (int r = 0; r < rows::rfCount; ++r) {
        rf[r].name = rightLabel(QString(), rfBox);
        rf[r].value = new QLineEdit(rfBox);
        rf[r].value->setObjectName(QString("rf%1").arg(r));
        rf[r].value->setValidator(validator);
        rf[r].value->setAlignment(Qt::AlignRight);
        rf[r].unit = new QLabel(rfBox);
        rfGrid->addWidget(rf[r].name, r, 0);
        rfGrid->addWidget(rf[r].value, r, 1);
        rfGrid->addWidget(rf[r].unit, r, 2);
        connect(rf[r].value, &QLineEdit::textChanged, this, synthesizeSlots[r]);
    }
    right->addWidget(rfBox);

    auto *resultsBox = new QGroupBox(tr("Results"), this);
    QGridLayout *resultGrid = boxGrid(resultsBox);
    for (int r = 0; r < rows::resultCount; ++r) {
        results[r].name = rightLabel(QString(), resultsBox);
        results[r].value = new QLabel(resultsBox);
        results[r].value->setObjectName(QString("result%1").arg(r));
        resultGrid->addWidget(results[r].name, r, 0);
        resultGrid->addWidget(results[r].value, r, 1);
    }
    results[0].name->setText(tr("Skin Depth: "));
    right->addWidget(resultsBox);

    auto *componentButton = new QPushButton(tr("Copy Component to Clipboard"), this);
    componentButton->setObjectName("copyComponent");
    auto *circuitButton = new QPushButton(tr("Copy to Clipboard inclusive Circuit"), this);
    circuitButton->setObjectName("copyCircuit");
    right->addWidget(componentButton);
    right->addWidget(circuitButton);
    right->addStretch(5);
    // In a dialog every push button is a default button, so Enter in a value
    // field would copy to the clipboard or repaint; the rows recalculate anyway.
    for (QPushButton *button : {paintButton, calculateButton, componentButton, circuitButton})
        button->setAutoDefault(false);

    // Every input edit recalculates; the models' own writes are caught by the ready flag.
    for (int r = 0; r < rows::parameterCount; ++r) {
        ParameterRow &row = parameters[r];
        if (!row.value)
            continue;
        row.value->setObjectName(QString("parameter%1").arg(r));
        row.name->setObjectName(QString("name%1").arg(r));
        // Rows 1-4 edit through their QuantityBox, aligned and connected below.
        if (r == 0 || r > 4) {
            row.value->setAlignment(Qt::AlignRight);
            connect(row.value, &QLineEdit::textChanged, this, &MainWindow::slotAnalyze);
        }
        if (row.unit) {
            row.unit->setObjectName(QString("unit%1").arg(r));
            connect(row.unit, &QComboBox::activated, this, &MainWindow::slotAnalyze);
        }
    }
    for (QuantityBox *box : materials) {
        box->lineEdit()->setAlignment(Qt::AlignRight);
        connect(box, &QComboBox::editTextChanged, this, &MainWindow::slotAnalyze);
    }

    connect(typeList, &QListWidget::currentRowChanged, this, &MainWindow::slotTypeChanged);
    connect(componentButton, &QPushButton::clicked, this, &MainWindow::slotTranslineToClipboard);
    connect(circuitButton, &QPushButton::clicked, this, &MainWindow::slotCircuitToClipboard);
    connect(calculateButton, &QPushButton::clicked, this, &MainWindow::slotApplyDefinition);
    connect(paintButton, &QPushButton::clicked, this, &MainWindow::slotPaintDefinition);
    connect(examples, &QComboBox::textActivated, this, &MainWindow::slotSetExample);

    // Models, in list order; the window adds their list items.
    view = std::make_unique<WidgetRowView>(parameters, rf, results, pictureBox, picture);
    models = createLineModels(view.get());
    for (const auto &model : models) {
        new QListWidgetItem(QIcon(model->pictureResource()), QString(), typeList);
    }
    if (ArbitraryLine *line = arbitraryLine()) {
        // This parse only prepares the drawing; the definition's roughness must not
        // replace the initial value of the roughness row.
        const QString roughness = view->parameterText(rows::roughness);
        const int roughnessUnit = view->unitIndex(rows::roughness);
        line->parseDefinition(definitionEditor->toPlainText(), false);
        view->setParameterText(rows::roughness, roughness);
        view->setUnitIndex(rows::roughness, roughnessUnit);
    }
}

MainWindow::~MainWindow()
{
    // Models first: they hold the row view, which points at widgets owned by this window.
    models.clear();
}

TransmissionLine *MainWindow::currentModel() const
{
    const int row = typeList->currentRow();
    return row >= 0 && row < int(models.size()) ? models[row].get() : nullptr;
}

ArbitraryLine *MainWindow::arbitraryLine() const
{
    // The user-defined cross section is always the last entry of the list.
    return models.empty() ? nullptr : dynamic_cast<ArbitraryLine *>(models.back().get());
}

// ---------------------------------------------------------------- start-up

QPoint MainWindow::placement(QPoint saved, const QRect &available)
{
    if (saved.x() > available.width() - 20)
        saved.setX(0);
    if (saved.y() > available.height() - 20)
        saved.setY(0);
    return saved;
}

void MainWindow::placeWindow(const Settings &s)
{
    const QPoint saved(s.x, s.y);
    QScreen *screen = QGuiApplication::screenAt(saved);
    if (!screen) // a point on no screen is measured against the primary one
        screen = QGuiApplication::primaryScreen();
    const QPoint pos = screen ? placement(saved, screen->availableGeometry()) : saved;
    move(pos);
    // Activate the layout first, so that its minimum size wins over a too small saved size.
    if (layout())
        layout()->activate();
    resize(s.width, s.height);
}

QString MainWindow::stateString() const
{
    QString s = QString::number(typeList->currentRow()) + '|';
    for (int r = 0; r <= 8; ++r) {
        s += parameters[r].value->text() + '|';
        if (parameters[r].unit)
            s += QString::number(parameters[r].unit->currentIndex()) + '|';
    }
    for (int r = 10; r <= 13; ++r) {
        const ParameterRow &row = parameters[r];
        s += row.value->text() + '|';
        s += QString::number(row.unit->currentIndex()) + '|';
        s += QString(row.choice && row.choice->isChecked() ? "1" : "0") + '|';
    }
    return s;
}

void MainWindow::applyState(const QString &state)
{
    auto select = [this](int index) {
        if (typeList->currentRow() == index)
            slotTypeChanged(index); // no row change signal, but the rows must be set up
        else
            typeList->setCurrentRow(index);
    };
    if (state.length() < 10) {
        select(0);
        ready = true;
        return;
    }
    const QStringList fields = state.split('|');
    int index = fields.value(0).toInt();
    if (index < 0 || index >= typeList->count())
        index = 0;
    select(index);

    ready = false;
    int f = 1;
    auto next = [&] { return fields.value(f++); };
    auto unitIndex = [&] { return next().toInt(); }; // missing or not a number: 0
    for (int r = 0; r <= 13; ++r) {
        if (!rows::exists(r))
            continue;
        view->setParameterText(r, next());
        if (view->unitIndex(r) >= 0)
            view->setUnitIndex(r, unitIndex());
        if (r >= 10) {
            const bool checked = next() == "1";
            if (rows::hasChoice(r))
                view->setChoiceChecked(r, checked);
        }
    }
    if (TransmissionLine *model = currentModel())
        model->calculate();
    ready = true;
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
    QMessageBox::about(this, tr("Help..."), first + "\n\n" + second);
}

void MainWindow::slotAnalyze()
{
    if (!ready)
        return;
    if (TransmissionLine *model = currentModel()) {
        ready = false;
        model->calculate();
        ready = true;
    }
}

void MainWindow::synthesizeFrom(int rfRow)
{
    if (!ready)
        return;
    if (TransmissionLine *model = currentModel()) {
        ready = false;
        model->synthesizeFrom(rfRow);
        ready = true;
    }
}

void MainWindow::slotSynthesize1() { synthesizeFrom(0); }
void MainWindow::slotSynthesize2() { synthesizeFrom(1); }
void MainWindow::slotSynthesize3() { synthesizeFrom(2); }
void MainWindow::slotSynthesize4() { synthesizeFrom(3); }

void MainWindow::slotTypeChanged(int index)
{
    if (index < 0 || index >= int(models.size()))
        return;
    TransmissionLine *model = models[index].get();
    const bool arbitrary = model == arbitraryLine();
    propertiesBox->setVisible(!arbitrary);
    definitionBox->setVisible(arbitrary);

    ready = false;
    model->setupGui();
    model->calculate();
    ready = true;
}

void MainWindow::slotChoiceToggled(bool)
{
    if (sender() == parameters[10].choice) {
        parameters[10].choice->setText(tr("change"));
        parameters[11].choice->setText(tr("fix"));
    } else {
        parameters[11].choice->setText(tr("change"));
        parameters[10].choice->setText(tr("fix"));
    }
}

void MainWindow::copyToClipboard(bool withCircuit)
{
    TransmissionLine *model = currentModel();
    if (!model)
        return;
    const QString text = model->createSchematic(withCircuit);
    if (!putSchematicOnClipboard(text))
        QMessageBox::critical(this, tr("Error"), text, QMessageBox::Ok);
}

void MainWindow::slotTranslineToClipboard() { copyToClipboard(false); }
void MainWindow::slotCircuitToClipboard() { copyToClipboard(true); }

void MainWindow::slotApplyDefinition()
{
    ArbitraryLine *line = arbitraryLine();
    if (!line || currentModel() != line)
        return;

    // The solve blocks the event loop, so the box is drawn before it starts.
    QPointer<QMessageBox> wait = new QMessageBox(QMessageBox::NoIcon, tr("Wait"), tr("computing..."), QMessageBox::Ok, this,
                                 Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    wait->setAttribute(Qt::WA_DeleteOnClose);
    wait->button(QMessageBox::Ok)->hide();
    wait->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    wait->repaint();

    const QString error = line->parseDefinition(definitionEditor->toPlainText(), false);
    picture->resetView();
    picture->repaint();
    if (!error.isEmpty()) {
        if (wait)
            wait->close();
        QMessageBox::critical(this, tr("Error"), error, QMessageBox::Ok);
        return;
    }

    line->buildMesh();
    ready = false;
    if (line->isDifferential != view->isRfVisible(2))
        line->setupGui();
    const double v = line->solve();
    ready = true;
    if (wait)
        wait->close();
    if (!line->calculationError.isEmpty()) {
        QMessageBox::critical(this, tr("Error"), line->calculationError, QMessageBox::Ok);
        return;
    }
    if (v - 0.18 > 0)
        QMessageBox::warning(this, tr("Warning"),
                             tr("Signal conductor too close to boundary.\nResult may be inaccurate. (%1)")
                                 .arg(QString::number(v - 0.18, 'g', 6)));
}

void MainWindow::slotPaintDefinition()
{
    ArbitraryLine *line = arbitraryLine();
    if (!line)
        return;
    const QString error = line->parseDefinition(definitionEditor->toPlainText(), true);
    picture->resetView();
    picture->repaint();
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Error"), error, QMessageBox::Ok);
}

// ---------------------------------------------------------------- examples

QString MainWindow::examplesFile() const
{
    return programFolder + "/transmissionlines.txt";
}

static QString readExamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList MainWindow::exampleNames() const
{
    const QString text = readExamples(examplesFile());
    QStringList names;
    for (int at = text.indexOf("\n\n%"); at >= 0; at = text.indexOf("\n\n%", at + 3)) {
        const int end = text.indexOf('\n', at + 3);
        names << text.mid(at + 3, end < 0 ? -1 : end - (at + 3));
    }
    return names;
}

QString MainWindow::exampleText(const QString &name) const
{
    const QString text = readExamples(examplesFile());
    // Match the whole name line, so that a name that begins another one finds its own example.
    for (int at = text.indexOf("\n\n%" + name); at >= 0; at = text.indexOf("\n\n%" + name, at + 3)) {
        const int lineEnd = at + 3 + int(name.size());
        if (lineEnd < text.size() && text[lineEnd] != '\n')
            continue;
        const int next = text.indexOf("\n\n%", at + 3);
        return text.mid(at + 2, next < 0 ? -1 : next - (at + 2));
    }
    return QString();
}

void MainWindow::slotSetExample(const QString &name)
{
    const QString text = exampleText(name);
    if (text.isNull())
        return;
    definitionEditor->setPlainText(text);
    slotPaintDefinition();
}
