// The calculator's one window: the type list, the shared input and output
// rows that the line models label and fill, and the Definition box of the
// user-defined cross section.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

#include "widgetrowview.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLayout;
class QMenu;
class QMenuBar;
class QValidator;
class QVBoxLayout;
class QListWidget;
class QKeyEvent;
class QResizeEvent;
class QShowEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ArbitraryLine;
class GraphicWidget;
class PlotView;
class QuantityBox;
class RlgcBox;
class TransmissionLine;
struct Settings;
namespace fieldsolved {
class Mode;
}

class MainWindow : public QDialog
{
    Q_OBJECT
public:
    // programFolder holds the examples file; empty means the folder of the executable.
    explicit MainWindow(const QString &programFolder = QString());
    ~MainWindow() override;

    // Saved position that lies beyond the available area of its screen goes back to 0.
    static QPoint placement(QPoint saved, const QRect &available);
    // The saved frame geometry moved and shrunk into the available area; a size
    // that is not positive becomes minimumSize (the layout then decides).
    static QRect fittedGeometry(const QRect &saved, const QRect &available, const QSize &minimumSize);
    void placeWindow(const Settings &settings);
    // Moves and shrinks the window into the available area of its screen.
    void fitIntoScreen();

    QString stateString() const;
    void applyState(const QString &state);

    // Writes the settings file; on failure the user is told in a message box,
    // and the previous file stays as it was. Returns false on failure.
    bool saveSettings(const QString &folder, Settings settings);

    bool isReady() const { return ready; }
    // The shown rows as "name: value unit" lines (the clipboard's text/plain version).
    QString valuesText() const;
    // Context menu of a result value: copy it, or copy all values.
    QMenu *createResultMenu(int row);
    // The "Field solver" option: the shown results of the quasi-TEM types come from the
    // field solution of their cross section (saved in the settings).
    bool fieldSolverChosen() const;
    void setFieldSolverChosen(bool chosen);
    TransmissionLine *currentModel() const;
    ArbitraryLine *arbitraryLine() const;
    int modelCount() const { return int(models.size()); }

    static QString defaultDefinition();

public slots:
    void slotAbout();
    void slotAboutQt();
    void slotHelp();
    void slotAnalyze();
    void slotSynthesize1();
    void slotSynthesize2();
    void slotSynthesize3();
    void slotSynthesize4();
    void slotTypeChanged(int index);
    void slotChoiceToggled(bool);
    void slotTranslineToClipboard();
    void slotCircuitToClipboard();
    void slotApplyDefinition();
    void slotPaintDefinition();
    void slotSetExample(const QString &name);

protected:
    // Escape would close the dialog, and with it the program.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Window construction, one piece per box.
    QMenuBar *createMenuBar();
    QGroupBox *createChoiceBox();
    QGroupBox *createPictureBox();
    QGroupBox *createPropertiesBox();
    QGroupBox *createDefinitionBox();
    QGroupBox *createParametersBox();
    QGroupBox *createDimensionsBox();
    QGroupBox *createRfBox();
    QGroupBox *createResultsBox();
    QLayout *createClipboardButtons();
    void connectInputRows();
    void createModels();

    // A model call with the ready flag down; afterwards the marks and the
    // "not calculated" state are brought up to date.
    void calculateCurrent();
    void synthesizeFrom(int rfRow);
    // Marks fields whose text cannot be read as a number; true if all are readable.
    bool checkInputFields();
    void markField(QLineEdit *field, const QString &problem);
    void clearRfMarks();
    void showSynthesisOutcome(int rfRow);
    // Results of no calculation: empty RF fields, "not calculated" in the results.
    void showNotCalculated();
    // Back to the size the user chose, when the texts that widened the window are gone.
    void shrinkToChosenSize();
    bool arbitraryHasResults() const;
    void parseDefinitionText(bool drawOnly, QString *error);

    void copyToClipboard(bool withCircuit);
    // The arbitrary type with this definition in its editor, drawn.
    void openAsArbitrary(const QString &definition);
    // The closed form of the current line against the field solver, in a result window.
    // (Button handlers outside the slot list, which stays as the window's interface has it.)
    void fieldCheck();
    // A sweep of frequency or a dimension in a plot window; dispersion() starts it
    // with the effective permittivity and impedance over frequency.
    void plot();
    void dispersion();
    // Field check, plot and dispersion buttons for the types that have them.
    void updateAnalysisButtons();
    // With the field solver chosen and the type covered by it: replaces the closed form's
    // results of the last pass (synthesis: runs it on the field solution), with the wait
    // cursor while it solves. Returns false when the option does not apply.
    bool fieldSolverApplies(TransmissionLine *model) const;
    void applyFieldSolution(TransmissionLine *model, int synthesisRow = -1);
    // A plot window over a copy of the current rows (none for the arbitrary line).
    PlotView *openPlot();
    QString examplesFile() const;
    // Example names in file order, and the text of one example (null if not found).
    QStringList exampleNames() const;
    QString exampleText(const QString &name) const;

    bool ready = false;
    QString programFolder;
    QValidator *validator = nullptr;
    // The definition text of the last successful solve (null: none yet).
    QString solvedDefinition;
    QSize chosenSize;
    bool shrinking = false;

    ParameterRow parameters[rows::parameterCount];
    RfRow rf[rows::rfCount];
    ResultRow results[rows::resultCount];
    std::unique_ptr<WidgetRowView> view;
    std::vector<std::unique_ptr<TransmissionLine>> models;

    QListWidget *typeList = nullptr;
    QGroupBox *pictureBox = nullptr;
    GraphicWidget *picture = nullptr;
    QGroupBox *propertiesBox = nullptr;
    QGroupBox *definitionBox = nullptr;
    QPlainTextEdit *definitionEditor = nullptr;
    QComboBox *examples = nullptr;
    QuantityBox *materials[4] = {};
    QPushButton *paintButton = nullptr, *calculateButton = nullptr;
    QPushButton *componentButton = nullptr, *circuitButton = nullptr;
    QPushButton *fieldCheckButton = nullptr, *plotButton = nullptr, *dispersionButton = nullptr;
    QCheckBox *fieldSolverBox = nullptr;
    std::unique_ptr<fieldsolved::Mode> fieldMode;
    RlgcBox *rlgcBox = nullptr;
};
