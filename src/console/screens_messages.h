// Pictures of the message strip's "Сообщения" tab with the lines of an OPC server that is away.
#pragma once

#include <QDir>
#include <QStringList>
#include <filesystem>

namespace velmora::console {

// Runs a copy of `project` (its folder copied to a temporary one) whose first "sim:" server is made
// an OPC UA address nobody answers on, in a console session of its own brought into service, until
// that server's connect has failed. Then saves the window with the strip open on the audit events,
// the unseen count on the "Сообщения" tab (24-messages-unseen.png), and on "Сообщения" itself
// (25-messages-server-away.png). Returns the files written.
QStringList CaptureMessageScreens(const std::filesystem::path& project, const QDir& dir);

}  // namespace velmora::console
