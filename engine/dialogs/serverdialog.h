#pragma once

#include "serveraddress.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace orv::rtdialogs {

// "Server...": a PostgreSQL or MariaDB server by type, host, port, database and user, written
// as a connection URI. It asks no password. OK is enabled while the values make a URI (the
// problem is shown under them); the URI it will write is shown as it is typed.
class ServerDialog final : public QDialog
{
    Q_OBJECT

public:
    // Starts from `current` when it is a server URI, else empty with PostgreSQL's port.
    explicit ServerDialog(const QString &current, QWidget *parent = nullptr);

    ServerAddress address() const;

private:
    void typeChanged();
    void update();

    ServerAddress m_start; // what the fields do not show (the scheme, the URI's options)
    QComboBox *m_type = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_user = nullptr;
    QLabel *m_uri = nullptr;
    QLabel *m_problem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace orv::rtdialogs
