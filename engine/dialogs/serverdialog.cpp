/*
 * Edits a database server address field by field and shows the connection URI it makes. The
 * constructor parses the starting text into m_start, fills the widgets from it and connects them;
 * every edit then runs update(), which rebuilds the address through address(), asks
 * ServerAddress::problem() and either shows the URI or the problem, enabling OK only when there is
 * none. typeChanged() also moves the port between the two types' defaults before updating. After
 * the dialog is accepted, the caller reads the result through address().
 */
#include "serverdialog.h"

#include "rtdialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orv::rtdialogs {

namespace {

// Makes a line edit owned by the dialog, so Qt deletes it with the dialog, and names it so it can
// be looked up by object name.
QLineEdit *field(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

ServerDialog::ServerDialog(const QString &current, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Database Server"));
    setObjectName(QStringLiteral("frmServer"));
    // A text that is not a server URI gives nullopt, so the dialog starts from a default
    // ServerAddress: PostgreSQL with every field empty.
    m_start = ServerAddress::fromUri(current).value_or(ServerAddress{});
    // A URI without a port, or the default start, shows the type's default port rather than an
    // empty field that problem() would refuse.
    if (m_start.port.isEmpty())
        m_start.port = QString::number(ServerAddress::defaultPort(m_start.type));

    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("cboServerType"));
    // Each item carries the enum as an int; address() and typeChanged() read it back through
    // currentData().
    m_type->addItem(QStringLiteral("PostgreSQL"), int(ServerType::PostgreSQL));
    m_type->addItem(QStringLiteral("MariaDB"), int(ServerType::MariaDB));
    // Selected before the signals are connected at the end, so this does not run typeChanged()
    // while the other widgets do not exist yet.
    m_type->setCurrentIndex(m_type->findData(int(m_start.type)));
    m_host = field(this, "txtHost", m_start.host);
    m_port = field(this, "txtPort", m_start.port);
    // The validator only keeps the field to digits up to 99999; the real range, 1 to 65535, is
    // checked by problem() in update().
    m_port->setValidator(new QIntValidator(0, 99999, m_port));
    m_database = field(this, "txtDatabase", m_start.database);
    m_user = field(this, "txtUser", m_start.user);
    m_uri = new QLabel(this);
    m_uri->setObjectName(QStringLiteral("lblUri"));
    m_uri->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("lblProblem"));
    m_problem->setWordWrap(true);
    auto *note = new QLabel(tr("The password is not written into the address: give it as the "
                               "item's password, or in the server's password or option file."),
                            this);
    note->setWordWrap(true);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *form = new QFormLayout(this);
    form->addRow(tr("&Type"), m_type);
    form->addRow(tr("&Host"), m_host);
    form->addRow(tr("&Port"), m_port);
    form->addRow(tr("&Database"), m_database);
    form->addRow(tr("&User"), m_user);
    form->addRow(tr("Address"), m_uri);
    form->addRow(m_problem);
    form->addRow(note);
    form->addRow(m_buttons);

    // Connected only after every field holds its start value, so filling the fields above runs no
    // handler.
    connect(m_type, &QComboBox::currentIndexChanged, this, &ServerDialog::typeChanged);
    for (QLineEdit *edit : {m_host, m_port, m_database, m_user})
        connect(edit, &QLineEdit::textChanged, this, &ServerDialog::update);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Run once by hand so that a start with a problem, such as an empty host, opens with OK
    // disabled and the problem shown.
    update();
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60);
    makeTitleFit(this);
}

ServerAddress ServerDialog::address() const
{
    // Starts from the copy of m_start so the scheme and the URI's options, which no field shows,
    // pass through unchanged; the fields overwrite everything else, trimmed so stray blanks never
    // reach the URI.
    ServerAddress a = m_start;
    a.type = ServerType(m_type->currentData().toInt());
    a.host = m_host->text().trimmed();
    a.port = m_port->text().trimmed();
    a.database = m_database->text().trimmed();
    a.user = m_user->text().trimmed();
    return a;
}

// The port follows the type while it is the other type's default (or empty).
void ServerDialog::typeChanged()
{
    const ServerType type = ServerType(m_type->currentData().toInt());
    const ServerType other =
        type == ServerType::PostgreSQL ? ServerType::MariaDB : ServerType::PostgreSQL;
    const QString port = m_port->text().trimmed();
    // Example: switching from PostgreSQL to MariaDB while the port still reads PostgreSQL's
    // default replaces it with MariaDB's; a port the user typed stays as it is.
    if (port.isEmpty() || port == QString::number(ServerAddress::defaultPort(other)))
        m_port->setText(QString::number(ServerAddress::defaultPort(type)));
    // Needed even when the port is left alone, because the type alone changes the URI and no
    // textChanged signal comes.
    update();
}

void ServerDialog::update()
{
    const ServerAddress a = address();
    const QString problem = a.problem();
    m_uri->setText(problem.isEmpty() ? a.uri() : QString()); // no half-made address
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    // With OK disabled, the accepted signal connected to accept() cannot fire while the values
    // have a problem.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

} // namespace orv::rtdialogs
