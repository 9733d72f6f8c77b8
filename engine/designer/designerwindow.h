#pragma once

#include "designerlogic.h"

#include <QDialog>
#include <QTimer>

class QAction;
class QListWidget;
class QMenu;

namespace orv::engine::designer {

class PreviewPane;
class ReportEditor;

// The designer window: the library's reports on the left, the report's settings in the
// middle, page one's preview on the right. It builds widgets and forwards to DesignerLogic;
// the preview is painted again 300 ms after the last change.
class DesignerWindow final : public QDialog, private DesignerAsker
{
    Q_OBJECT

public:
    DesignerWindow(Host &host, const RenamedCallback &renamed, QWidget *parent = nullptr);
    ~DesignerWindow() override;

    DesignerLogic &logic() { return m_logic; }
    void newLibrary();
    // False (and the user told why) when the file cannot be read.
    bool openLibrary(const QString &path);
    void selectReport(const QString &name);
    bool saved() const { return m_saved; }

    static constexpr int kPreviewDelayMs = 300;

public Q_SLOTS:
    void reject() override;

private:
    Answer ask(Question question, const QString &path) override;
    QString chooseSavePath(const QString &suggested) override;

    void buildMenus();
    void refreshList();
    void reportSelected(int row);
    void libraryChanged();
    void schedulePreview();
    void paintPreview();
    void previewAll();
    void showEditFailure(const EditResult &result);
    void finishSave(SaveOutcome outcome);
    void save();
    void saveAs();
    void open();
    void addRecent(const QString &path);
    void fillRecentMenu();
    void updateTitle();

    DesignerLogic m_logic;
    QListWidget *m_reports = nullptr;
    ReportEditor *m_editor = nullptr;
    PreviewPane *m_preview = nullptr;
    QMenu *m_recent = nullptr;
    QTimer m_previewTimer;
    bool m_saved = false;
    bool m_listing = false;
};

} // namespace orv::engine::designer
