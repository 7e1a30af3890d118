// The calculator's one window: the type list, the shared input and output
// rows that the line models label and fill, and the Definition box of the
// user-defined cross section.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

#include "widgetrowview.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class ArbitraryLine;
class GraphicWidget;
class QuantityBox;
class TransmissionLine;
struct Settings;

class MainWindow : public QDialog
{
    Q_OBJECT
public:
    // programFolder holds the examples file; empty means the folder of the executable.
    explicit MainWindow(const QString &programFolder = QString());
    ~MainWindow() override;

    // Saved position that lies beyond the available area of its screen goes back to 0.
    static QPoint placement(QPoint saved, const QRect &available);
    void placeWindow(const Settings &settings);

    QString stateString() const;
    void applyState(const QString &state);

    bool isReady() const { return ready; }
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

private:
    void synthesizeFrom(int rfRow);
    void copyToClipboard(bool withCircuit);
    QString examplesFile() const;
    // Example names in file order, and the text of one example (null if not found).
    QStringList exampleNames() const;
    QString exampleText(const QString &name) const;

    bool ready = false;
    QString programFolder;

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
};
