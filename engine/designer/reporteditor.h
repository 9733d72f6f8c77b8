#pragma once

#include "designerlogic.h"

#include <QTabWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;

namespace orv::engine::designer {

class RowTable;

// The settings of the report being edited, in tabs: each control hands its change to the
// logic and shows the fault of its setting beside it.
class ReportEditor final : public QTabWidget
{
    Q_OBJECT

public:
    explicit ReportEditor(DesignerLogic &logic, QWidget *parent = nullptr);

    // Shows the logic's draft (another report was selected, or the library changed).
    void load();
    // Shows the logic's faults beside their controls.
    void showFaults();

Q_SIGNALS:
    // A control changed the report (stored or not) or the preview's login.
    void edited();

private:
    QWidget *reportTab();
    QWidget *joinsTab();
    QWidget *columnsTab();
    QWidget *groupsTab();
    QWidget *filterTab();
    QWidget *pageTab();

    void edit(Setting setting, int index, const std::function<void(ReportDefinition &)> &change,
              int typedInto = 0);
    void chooseDataSource();
    void refreshTables();
    void refreshFields();
    void showFormatSample();
    void markFilterFault();

    DesignerLogic &m_logic;
    bool m_loading = false;

    QLineEdit *m_title = nullptr;
    QLineEdit *m_subtitle = nullptr;
    QLineEdit *m_dataSource = nullptr;
    QLabel *m_dataSourceFault = nullptr;
    QLineEdit *m_userName = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_master = nullptr;
    QLabel *m_masterFault = nullptr;
    QLabel *m_reportFault = nullptr;

    RowTable *m_joins = nullptr;
    QComboBox *m_joinField = nullptr;

    QListWidget *m_fields = nullptr;
    QLabel *m_fieldsError = nullptr;
    RowTable *m_columns = nullptr;
    QLabel *m_formatSample = nullptr;

    RowTable *m_groups = nullptr;
    RowTable *m_sort = nullptr;

    QPlainTextEdit *m_filter = nullptr;
    QLabel *m_filterFault = nullptr;
    RowTable *m_parameters = nullptr;

    QComboBox *m_paper = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_margin = nullptr;
    QSpinBox *m_linesPerPage = nullptr;
    QCheckBox *m_banding = nullptr;
    QLineEdit *m_locale = nullptr;
    QLabel *m_pageFault = nullptr;
};

} // namespace orv::engine::designer
