// The server parameters dialog: state, the settings a name stands for, and "Применить".
#include "views/server_dialog.h"

#include "io/opcua_settings.h"
#include "io/sim_backend.h"
#include "model/text_codec.h"

namespace velmora::views {
namespace {

const std::vector<std::string> kCaptions = {"Название источника", "Название сервера"};

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Whether an opc.tcp address names a user (and perhaps a password) before its host.
bool CarriesCredentials(std::string_view name) {
  if (!StartsWith(LowerAscii(name), "opc.tcp://")) return false;
  const std::string_view rest = name.substr(10);
  const std::size_t host_end = rest.find('/');
  return rest.substr(0, host_end).find('@') != std::string_view::npos;
}

}  // namespace

ServerDialog OpenServerDialog(const TProcessor& proc, int server) {
  ServerDialog d;
  d.processor = proc.id.value();
  d.server = server;
  const TServerEntry& s = proc.servers.at(server - 1);
  d.alias = s.alias;
  d.name = s.name;
  d.fields = {{kCaptions[0], s.alias, {}}, {kCaptions[1], s.name, {}}};
  return d;
}

std::vector<std::string> OpcUaSettingsLines(std::string_view name, const opcua::SettingsFile& file) {
  const opcua::ServerSettings s = file.For(name);
  std::vector<std::string> lines{"Сервер OPC UA: " + std::string(name)};
  if (s.mode == "None")
    lines.push_back("Безопасность: нет (SecurityPolicy None)");
  else
    lines.push_back("Безопасность: " + s.policy + ", " +
                    (s.mode == "Sign" ? std::string("Sign или SignAndEncrypt") : s.mode));
  if (s.user.empty())
    lines.push_back("Сеанс: анонимный");
  else
    lines.push_back("Пользователь: " + s.user + ", пароль из файла " + s.password_file.string());
  if (!s.reconnect) lines.push_back("Связь восстанавливается только командой \"Обновить OPC\"");
  lines.push_back("Учётные данные в проекте не хранятся");
  return lines;
}

std::vector<std::string> ServerSettingsLines(std::string_view name) {
  if (StartsWith(name, "sim:"))
    return {"Встроенный симулятор установки", "Файл установки: " + SimPlantPath(name, "").filename().string() +
                                                  " в папке проекта"};
  if (StartsWith(LowerAscii(name), "opc.tcp://")) {
    if (CarriesCredentials(name))
      return {"Сервер OPC UA", "Адрес содержит учётные данные: пароль в проекте не хранится"};
    opcua::SettingsFile settings;
    std::string error;
    const std::filesystem::path file = opcua::SettingsPath();
    if (!opcua::LoadSettings(file, settings, error))
      return {"Сервер OPC UA: " + std::string(name), "Настройки серверов не прочитаны: " + error,
              "Учётные данные в проекте не хранятся"};
    std::vector<std::string> lines = OpcUaSettingsLines(name, settings);
    lines.insert(lines.end() - 1, "Настройки серверов: " + file.string());
    return lines;
  }
  return {"Неизвестный вид сервера: подключение не состоится",
          "Допустимы \"sim:ИМЯ\" и \"opc.tcp://адрес:порт\""};
}

Outcome ApplyServerDialog(const TApp& app, TProcessor& proc, const ServerDialog& d, Role role,
                          TUserLog* log) {
  if (role != Role::Administrator) return Outcome::Refused("Изменять источники может только администратор.");
  if (d.server < 1 || d.server > proc.ServerN()) return Outcome::Refused("Источник больше не существует.");
  if (CarriesCredentials(d.name))
    return Outcome::Refused(
        "Название сервера содержит имя пользователя или пароль; в проекте они не хранятся. "
        "Укажите адрес без учётных данных.");
  TServerEntry& s = proc.servers[d.server - 1];
  s.alias = CutUtf8(d.alias, kLongTextLength);
  s.name = CutUtf8(d.name, kLongTextLength);
  if (log) {
    std::vector<FieldText> fields = d.fields;
    fields[0].new_text = s.alias;
    fields[1].new_text = s.name;
    LogDialogChange(*log, app.name, proc.name, "сервер " + fields[0].old_text, fields);
  }
  return Outcome::Done();
}

}  // namespace velmora::views
