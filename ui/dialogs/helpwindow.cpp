/*
 * Shows the compiled manual in a window of its own. A QHelpEngine opened on a per-version
 * collection in the user's cache supplies the contents tree, the keyword index and the full-text
 * search, and a text browser reads every page's data from that engine. The constructor sets up the
 * engine first, then the widgets and their connections, and starts building contents, index and
 * search index only when the manual got registered. A search asked for while indexing runs is held
 * in m_pendingSearch and started when indexing finishes. Each show call does nothing without a
 * manual; otherwise it brings the window forward.
 */
#include "helpwindow.h"

#include "helpcache.h"
#include "windowfit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpContentItem>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchResult>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace orv {

namespace {

// Pages come out of the compressed manual, not from the disk.
class HelpBrowser final : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine *engine, QWidget *parent) : QTextBrowser(parent), m_engine(engine) {}

    QVariant loadResource(int type, const QUrl &name) override
    {
        // Pictures and the stylesheet are named relative to their page.
        const QUrl url = name.isRelative() ? source().resolved(name) : name;
        if (url.scheme() == u"qthelp"_s)
            return m_engine->fileData(url);
        return QTextBrowser::loadResource(type, name);
    }

private:
    QHelpEngine *m_engine;
};

QUrl pageUrl(const QString &page)
{
    return QUrl(u"qthelp://%1/doc/%2"_s.arg(QLatin1String(HelpWindow::kNamespace), page));
}

} // namespace

QString defaultManualPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_MANUAL");
    // A variable set to an empty value counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(u"../share/orvanta/help/orvanta.qch"_s);
}

HelpWindow::HelpWindow(const QString &manualPath, const QString &cacheDir, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(u"frmHelp"_s);
    setWindowTitle(u"Orvanta Help"_s);

    // Must come first: the browser keeps the engine, and the tabs take the engine's own contents
    // and index widgets.
    setUpEngine(manualPath, cacheDir);

    m_browser = new HelpBrowser(m_engine, this);
    m_browser->setObjectName(u"helpBrowser"_s);
    m_browser->setOpenExternalLinks(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabHelp"_s);
    QHelpContentWidget *contents = m_engine->contentWidget();
    contents->setObjectName(u"helpContents"_s);
    m_tabs->addTab(contents, u"Contents"_s);

    m_tabs->addTab(buildIndexPage(), u"Index"_s);
    m_tabs->addTab(buildSearchPage(), u"Search"_s);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    // Extra width goes to the page being read, not to the tabs.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);
    // Only a wish: fitToScreen shrinks and moves the window on each showing.
    resize(kPreferredSize);

    connect(contents, &QHelpContentWidget::linkActivated, this, &HelpWindow::open);
    // One click opens a chapter, as a link does; the tree itself opens only on activation.
    connect(contents, &QHelpContentWidget::clicked, this, [this](const QModelIndex &index) {
        if (QHelpContentItem *item = m_engine->contentModel()->contentItemAt(index))
            open(item->url());
    });
    // The manual is one book: its chapters show at once.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); });
    // Wired before reindexDocumentation below, so the first indexingFinished is caught and runs
    // any search held meanwhile.
    wireSearchEngine();

    // Without a manual nothing is built, and the show calls and search return before touching the
    // engine.
    if (m_ready) {
        m_engine->contentModel()->createContents(QString());
        m_engine->indexModel()->createIndex(QString());
        // The index is written by a thread of the help engine; a search asked for meanwhile
        // waits for it.
        m_indexing = true;
        m_engine->searchEngine()->reindexDocumentation();
    }
}

// Opens the manual's collection in the user's cache, registering the manual when the
// collection does not hold this version of it yet.
void HelpWindow::setUpEngine(const QString &manualPath, const QString &cacheDir)
{
    // One collection per version of the manual: a rebuilt or reinstalled manual gets a
    // fresh index, and two programs running at once never rewrite each other's.
    const QFileInfo manual(manualPath);
    // Stays empty for a missing manual: the engine then gets no collection, m_ready stays false
    // and m_failure stays empty.
    QString collectionDir;
    if (manual.isFile()) {
        // Hex modification time and hex size, e.g. a manual of 1234567 bytes changed at 0x65000000
        // seconds gives "65000000-12d687".
        const QString stamp = QString::number(manual.lastModified().toSecsSinceEpoch(), 16) + u'-' +
                              QString::number(manual.size(), 16);
        m_cache = std::make_unique<HelpCache>(cacheDir, stamp);
        collectionDir = m_cache->folder();
        // The folder is still tried; this message is kept unless the engine then fails to use the
        // folder, which replaces it below.
        if (!m_cache->ok())
            m_failure = m_cache->error();
    }
    m_engine = new QHelpEngine(
        collectionDir.isEmpty()
            ? QString()
            : QDir(collectionDir).absoluteFilePath(QLatin1String(HelpCache::kCollection)),
        this);
    // The collection lives in the user's cache: it may be created and written.
    m_engine->setReadOnly(false);
    if (!collectionDir.isEmpty() && m_engine->setupData()) {
        const QString registered =
            m_engine->documentationFileName(QLatin1String(HelpWindow::kNamespace));
        // Differs on a fresh collection (nothing registered) or when the namespace is registered
        // from another path; the old entry must go first, since one namespace is registered once.
        if (registered != manual.absoluteFilePath()) {
            if (!registered.isEmpty())
                m_engine->unregisterDocumentation(QLatin1String(HelpWindow::kNamespace));
            m_engine->registerDocumentation(manual.absoluteFilePath());
            // Older caches are cleared only when this collection had to take the manual.
            removeOlderHelpCaches(cacheDir, manual.lastModified());
        }
        // Ready only if the registration really took.
        m_ready = !m_engine->documentationFileName(QLatin1String(HelpWindow::kNamespace)).isEmpty();
    }
    if (!collectionDir.isEmpty() && !m_ready)
        m_failure = m_engine->error().isEmpty()
                        ? u"the manual %1 could not be read"_s.arg(manual.absoluteFilePath())
                        : m_engine->error();
}

QWidget *HelpWindow::buildIndexPage()
{
    auto *indexPage = new QWidget(this);
    auto *indexLayout = new QVBoxLayout(indexPage);
    auto *txtIndex = new QLineEdit(indexPage);
    txtIndex->setObjectName(u"txtIndex"_s);
    txtIndex->setPlaceholderText(u"Look for a keyword"_s);
    QHelpIndexWidget *index = m_engine->indexWidget();
    index->setObjectName(u"helpIndex"_s);
    indexLayout->addWidget(txtIndex);
    indexLayout->addWidget(index);

    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink &link) { open(link.url); });
    // When a keyword leads to several pages, the first is opened.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink> &links) {
                if (!links.isEmpty())
                    open(links.constFirst().url);
            });
    // The index narrows with each keystroke; Return opens the entry it has selected.
    connect(txtIndex, &QLineEdit::textChanged, index,
            [index](const QString &text) { index->filterIndices(text); });
    connect(txtIndex, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    return indexPage;
}

QWidget *HelpWindow::buildSearchPage()
{
    auto *searchPage = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchPage);
    auto *searchRow = new QHBoxLayout;
    m_txtSearch = new QLineEdit(searchPage);
    m_txtSearch->setObjectName(u"txtSearch"_s);
    m_txtSearch->setPlaceholderText(u"Words to find"_s);
    auto *cmdSearch = new QPushButton(u"&Search"_s, searchPage);
    cmdSearch->setObjectName(u"cmdSearch"_s);
    searchRow->addWidget(m_txtSearch);
    searchRow->addWidget(cmdSearch);
    m_lstResults = new QListWidget(searchPage);
    m_lstResults->setObjectName(u"lstSearchResults"_s);
    searchLayout->addLayout(searchRow);
    searchLayout->addWidget(m_lstResults);

    auto start = [this] { search(m_txtSearch->text()); };
    connect(m_txtSearch, &QLineEdit::returnPressed, this, start);
    connect(cmdSearch, &QPushButton::clicked, this, start);
    // "Nothing found." carries no URL, so open gets an invalid one and ignores it.
    connect(m_lstResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { open(item->data(Qt::UserRole).toUrl()); });
    connect(m_lstResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { open(item->data(Qt::UserRole).toUrl()); });
    return searchPage;
}

void HelpWindow::wireSearchEngine()
{
    QHelpSearchEngine *searchEngine = m_engine->searchEngine();
    // Also catches indexing the engine starts by itself.
    connect(searchEngine, &QHelpSearchEngine::indexingStarted, this, [this] { m_indexing = true; });
    connect(searchEngine, &QHelpSearchEngine::indexingFinished, this, [this] {
        m_indexing = false;
        runPendingSearch();
    });
    // The hits and the list are rebuilt for each search; a result without a title is listed by its
    // file name.
    connect(searchEngine, &QHelpSearchEngine::searchingFinished, this, [this](int count) {
        m_hits.clear();
        m_lstResults->clear();
        const QList<QHelpSearchResult> results = m_engine->searchEngine()->searchResults(0, count);
        for (const QHelpSearchResult &r : results) {
            m_hits.append(r.url());
            auto *item = new QListWidgetItem(r.title().isEmpty() ? r.url().fileName() : r.title(),
                                             m_lstResults);
            item->setData(Qt::UserRole, r.url());
            item->setToolTip(r.snippet());
        }
        if (results.isEmpty())
            new QListWidgetItem(u"Nothing found."_s, m_lstResults);
        // Reports 0 when nothing was found, although the list then holds the "Nothing found." row.
        Q_EMIT searchFinished(int(m_hits.size()));
    });
}

HelpWindow::~HelpWindow()
{
    // Stops the engine's indexing thread before the engine goes.
    if (m_engine)
        m_engine->searchEngine()->cancelIndexing();
    // The engine, a child, still has its files open in the folder: a temporary folder goes
    // only once the children are gone.
    if (m_cache && m_cache->isTemporary()) {
        // Kept as a member, the cache would be deleted when this body ends, before the QWidget
        // base removes the engine; released, it lives until destroyed is emitted.
        HelpCache *cache = m_cache.release();
        connect(this, &QObject::destroyed, [cache] { delete cache; });
    }
}

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}

void HelpWindow::bring()
{
    // Asked for from a modal dialog (the Open dialog's Help button), the window must take
    // input above that dialog; asked for from the menu, it stays beside the main window.
    const bool overModal =
        QApplication::activeModalWidget() && QApplication::activeModalWidget() != this;
    const Qt::WindowModality wanted = overModal ? Qt::ApplicationModal : Qt::NonModal;
    // A new modality takes effect only when the window is shown again, so a visible window is
    // hidden first.
    if (windowModality() != wanted) {
        hide();
        setWindowModality(wanted);
    }
    fitToScreen();
    show();
    raise();
    activateWindow();
}

void HelpWindow::fitToScreen()
{
    // Fits to the screen of the owner's window, else its own, else the primary one.
    const QWidget *anchor = parentWidget() ? parentWidget()->window() : this;
    const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the first showing the frame is not known yet: the usual allowance.
    QSize frame = frameGeometry().size() - size();
    // Before the first showing the measured frame is 0x0, so kFrameAllowance is used; once
    // visible, expanding by an invalid QSize keeps the real frame.
    frame = frame.expandedTo(testAttribute(Qt::WA_WState_Visible) ? QSize() : kFrameAllowance);
    resize(fitSize(size(), area.size(), frame));
    // The frame is counted so the whole outer window, title bar included, lies inside the free
    // area.
    move(fitPosition(pos(), size() + frame, area));
}

void HelpWindow::open(const QUrl &url)
{
    // Invalid URLs, such as the "Nothing found." row's, are ignored.
    if (url.isValid())
        m_browser->setSource(url);
}

void HelpWindow::showContents()
{
    if (!m_ready)
        return;
    m_tabs->setCurrentIndex(0);
    open(pageUrl(u"index.html"_s));
    bring();
}

void HelpWindow::showSearch()
{
    if (!m_ready)
        return;
    m_tabs->setCurrentIndex(2);
    // Keeps the page being read; only an empty browser gets the first page.
    if (m_browser->source().isEmpty())
        open(pageUrl(u"index.html"_s));
    bring();
    // Focused after bring, so the raised window holds the focus.
    m_txtSearch->setFocus();
    m_txtSearch->selectAll();
}

void HelpWindow::showPage(const QString &page)
{
    if (!m_ready)
        return;
    open(pageUrl(page));
    bring();
}

void HelpWindow::search(const QString &words)
{
    if (!m_ready)
        return;
    // Shows words given by a caller in the box; set only when different.
    if (m_txtSearch->text() != words)
        m_txtSearch->setText(words);
    // Trimmed, and it replaces any search still held, so only the latest runs; blank words leave
    // the results as they are.
    m_pendingSearch = words.trimmed();
    if (!m_indexing)
        runPendingSearch();
}

void HelpWindow::runPendingSearch()
{
    if (m_pendingSearch.isEmpty())
        return;
    // Cleared before running, so a later indexingFinished does not repeat it.
    const QString words = std::exchange(m_pendingSearch, QString());
    m_engine->searchEngine()->search(words);
}

} // namespace orv
