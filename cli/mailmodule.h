#pragma once

// The runner's SMTP client lives in liborvanta-mail.so, the one file that links libcurl:
// loading libcurl and its TLS and protocol libraries costs every start more than a small
// export takes, and only a run with --mail-to sends anything. The runner loads the module
// from its own folder or ../lib/orvanta/ (where the runtime is installed) when it needs it.

#include "mailer.h"

namespace orv::cli {

// The module's side. Changed only together with kMailModuleVersion.
class MailSender
{
public:
    virtual ~MailSender() = default;
    // See sendMail (mailer.h).
    virtual QString send(const MailSettings &settings, const MailMessage &message) = 0;
};

// The module's one exported routine: its MailSender, or nullptr when it was built for another
// version of this interface (a stale file beside a new runner).
inline constexpr int kMailModuleVersion = 2;
inline constexpr char kMailModuleEntry[] = "orvantaMailModule";
inline constexpr char kMailModuleFile[] = "liborvanta-mail.so";
using MailModuleEntry = MailSender *(*)(int version);

} // namespace orv::cli
