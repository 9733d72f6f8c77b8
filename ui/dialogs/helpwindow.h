#pragma once

#include <QUrl>
#include <QWidget>
#include <memory>

class QHelpEngine;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QTextBrowser;

namespace orv {

class HelpCache;

// The compiled manual the program shows: ORVANTA_MANUAL when set, else
// ../share/orvanta/help/orvanta.qch from the program's folder (the build tree and an
// installed prefix have the same layout).
QString defaultManualPath();

// The help window: the user manual with its contents, its index and a full-text search,
// beside the page being read. The manual is a compressed help file; the window keeps its
// own collection and search index under `cacheDir`, since the installed manual lies in a
// folder the user cannot write. Without a manual the window never shows.
class HelpWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kNamespace = "org.orvanta.manual";

    HelpWindow(const QString &manualPath, const QString &cacheDir, QWidget *parent = nullptr);
    ~HelpWindow() override;

    // The size the window opens at, where the screen has room for it.
    static constexpr QSize kPreferredSize{900, 620};

    bool hasManual() const { return m_ready; }
    // Why the manual could not be opened although it exists (its cache could not be made
    // anywhere, or the help engine refused it); empty otherwise, also for a missing manual.
    QString failure() const { return m_failure; }
    // Help -> Contents: the contents and the manual's first page.
    void showContents();
    // Help -> Search for Help on...: the search page with its box focused.
    void showSearch();
    // A page of the manual by its file name ("opening-sets.html").
    void showPage(const QString &page);

    // Runs a full-text search; the hits fill the result list (searchFinished tells when).
    void search(const QString &words);
    // The URLs of the last search's hits, best first.
    QList<QUrl> searchHits() const { return m_hits; }
    QUrl currentPage() const;
    QHelpEngine *engine() const { return m_engine; }

Q_SIGNALS:
    void searchFinished(int hits);

private:
    void setUpEngine(const QString &manualPath, const QString &cacheDir);
    QWidget *buildIndexPage();
    QWidget *buildSearchPage();
    void wireSearchEngine();
    void bring();
    // Shrinks the window to the free area of its screen and moves it inside it.
    void fitToScreen();
    void open(const QUrl &url);
    void runPendingSearch();

    std::unique_ptr<HelpCache> m_cache;
    QString m_failure;
    QHelpEngine *m_engine = nullptr;
    bool m_ready = false;
    bool m_indexing = false;
    QString m_pendingSearch;
    QList<QUrl> m_hits;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_txtSearch = nullptr;
    QListWidget *m_lstResults = nullptr;
    QTextBrowser *m_browser = nullptr;
};

} // namespace orv
