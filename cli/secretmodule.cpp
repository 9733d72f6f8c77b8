// liborvanta-secret.so: the mail password in the session's Secret Service through
// libsecret (secretstore.h).
#include "secretstore.h"

#include <cstring>
#include <libsecret/secret.h>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace orv::cli {

namespace {

// One password, the runner's mail password, under one attribute.
const SecretSchema *mailSchema()
{
    // The schema is built on the first call and lives until the process ends, so the pointer
    // libsecret holds stays valid. It has one string attribute, "account", and the nullptr entry
    // ends the attribute list.
    static const SecretSchema schema = {
        "org.orvanta.Orvanta.Mail",
        SECRET_SCHEMA_NONE,
        {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Store, lookup and clear all match on this one "account" value, so a new store replaces the item
// stored before and clear removes it.
constexpr char kAccount[] = "mail";

// The error's text; the error is freed.
QString takeMessage(GError *error, const QString &otherwise)
{
    // Without a GError the fallback text is returned. For example, a store that reports failure
    // but sets no error still gets a reason, while lookup and clear pass an empty fallback.
    if (!error)
        return otherwise;
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

class LibsecretStore final : public SecretStore
{
public:
    QString store(const QString &label, const QString &password) override
    {
        const QByteArray text = label.toUtf8();
        QByteArray secret = password.toUtf8();
        GError *error = nullptr;
        const gboolean stored = secret_password_store_sync(
            mailSchema(), SECRET_COLLECTION_DEFAULT, text.constData(), secret.constData(), nullptr,
            &error, "account", kAccount, nullptr);
        // The UTF-8 copy is zeroed once libsecret has been called, so the password does not stay
        // in memory that is freed later; the QString argument is left as it is.
        std::memset(secret.data(), 0, size_t(secret.size()));
        return stored ? QString() : takeMessage(error, u"the secret store refused it"_s);
    }

    std::optional<QString> lookup(QString *error) override
    {
        // The error is cleared first, so a nullopt with an empty error means that no password is
        // stored.
        error->clear();
        GError *failure = nullptr;
        SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failure);
        if (!service) {
            *error = takeMessage(failure, u"no Secret Service"_s);
            return std::nullopt;
        }
        GHashTable *attributes =
            secret_attributes_build(mailSchema(), "account", kAccount, nullptr);
        // Without SECRET_SEARCH_UNLOCK: a locked item comes back without its secret.
        GList *items = secret_service_search_sync(service, mailSchema(), attributes,
                                                  SECRET_SEARCH_LOAD_SECRETS, nullptr, &failure);
        g_hash_table_unref(attributes);
        g_object_unref(service);
        if (failure) {
            *error = takeMessage(failure, {});
            return std::nullopt;
        }
        std::optional<QString> password;
        // Only the first item found is read. An item whose secret was not loaded, such as a locked
        // one, gives nullopt with the "locked" reason.
        if (items) {
            SecretValue *value = secret_item_get_secret(SECRET_ITEM(items->data));
            const gchar *text = value ? secret_value_get_text(value) : nullptr;
            if (text)
                password = QString::fromUtf8(text);
            else
                *error = u"the secret store is locked"_s;
            if (value)
                secret_value_unref(value);
        }
        // Runs on every path. On an empty result the list is null and nothing is freed.
        g_list_free_full(items, g_object_unref);
        return password;
    }

    QString clear() override
    {
        GError *error = nullptr;
        // The boolean result is ignored, so clearing when nothing is stored counts as success;
        // only a GError produces a message.
        secret_password_clear_sync(mailSchema(), nullptr, &error, "account", kAccount, nullptr);
        return takeMessage(error, {});
    }
};

} // namespace
} // namespace orv::cli

extern "C" __attribute__((visibility("default"))) orv::cli::SecretStore *
orvantaSecretModule(int version)
{
    // The single store object lives as long as the process. A caller asking for any other version
    // gets nullptr.
    static orv::cli::LibsecretStore store;
    return version == orv::cli::kSecretModuleVersion ? &store : nullptr;
}
// Ties the exported function to SecretModuleEntry, the type that secretstore.cpp casts the dlsym
// result to.
static_assert(std::is_same_v<decltype(&orvantaSecretModule), orv::cli::SecretModuleEntry>);
