// Tests of the I/O dialogs: the link dialog, both watchdog dialogs, the server dialog and the OPC
// test run through an access layer of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "history/audit_log.h"
#include "io/opcua_settings.h"
#include "support/audited_folder.h"
#include "views/link_dialog.h"
#include "views/opc_test.h"
#include "views/server_dialog.h"
#include "views/watchdog_dialogs.h"
#include "views_fixture.h"

namespace velmora::views {
namespace {

namespace fs = std::filesystem;
using testing_views::TwoProcessorApp;

class IoDialogsTest : public TwoProcessorApp, protected test::AuditedFolder {
 protected:
  IoDialogsTest() {
    mv = Var(kMV);
    p1->var(mv).name = "FC1";
    cv = Var(kCV);
    p1->var(cv).name = "TI1";
    p1->servers = {{"sim:plant", "Plant"}, {"opc.tcp://host:4840", "UA"}};
    ReadLink(cv, "TI1.PV");
    const int src = AddVariable(*p2);
    p2->var(src).name = "FR9";
  }

  int mv = 0, cv = 0;
};

TEST_F(IoDialogsTest, LinkDialogOpensOnTheLinkAndSwapsDirection) {
  LinkDialog d = OpenLinkDialog(*app, *p1, 1);
  EXPECT_EQ(d.page, 0);
  EXPECT_EQ(d.variables, (std::vector<std::string>{"FC1(MV)", "TI1(CV)"}));
  EXPECT_EQ(d.variable, 1);
  EXPECT_EQ(d.server, 0);
  EXPECT_FALSE(d.write);
  EXPECT_EQ(DirectionLabel(d.write), "читать значение из ОРС-тэга");
  SwapDirection(d);
  EXPECT_EQ(DirectionLabel(d.write), "передать значение в ОРС-тэг");
  SwapDirection(d);
  EXPECT_FALSE(d.write);
  EXPECT_EQ(d.fields[4].old_text, "на чтение");
}

TEST_F(IoDialogsTest, LinkDialogRefusesAnUnknownKeyAndRecordsChangedFields) {
  LinkDialog d = OpenLinkDialog(*app, *p1, 1);
  d.attr = "Foo";
  Outcome out = ApplyLinkDialog(*app, *p1, d, Role::Administrator, &log_);
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(out.text, "Параметр Foo в списке параметров для TI1 отсутствует!");
  EXPECT_EQ(p1->links[0].Attr, "Value");
  d.attr = "ControlMin";
  d.tag = "TI1.LO";
  SwapDirection(d);
  out = ApplyLinkDialog(*app, *p1, d, Role::Administrator, &log_);
  ASSERT_TRUE(out.ok()) << out.text;
  EXPECT_EQ(p1->links[0].Attr, "ControlMin");
  EXPECT_EQ(p1->links[0].LinkDir, 0);
  EXPECT_EQ(log_.Rows().front().message, ChangeText("Связь TI1(CV)(Атрибут;Адрес;Направление передачи)",
                                                    "Value;TI1.PV;на чтение", "ControlMin;TI1.LO;на запись"));

  d.server = -1;
  EXPECT_FALSE(ApplyLinkDialog(*app, *p1, d, Role::Administrator, &log_).ok()) << "no server chosen";
  EXPECT_FALSE(ApplyLinkDialog(*app, *p1, d, Role::Operator, &log_).ok());
}

TEST_F(IoDialogsTest, LinkDialogBetweenProcessors) {
  LinkDialog d = OpenLinkDialog(*app, *p1, 1);
  d.page = 1;
  d.receiving = mv - 1;
  ChooseSourceProcessor(*app, d, 1);
  EXPECT_EQ(d.sourceVariables, std::vector<std::string>{"FR9(POV)"});
  EXPECT_EQ(ApplyLinkDialog(*app, *p1, d, Role::Administrator, &log_).text, "Необходимо выбрать переменную!");
  d.sourceVariable = 0;
  ASSERT_TRUE(ApplyLinkDialog(*app, *p1, d, Role::Administrator, &log_).ok());
  const TVarLink& l = p1->links[0];
  EXPECT_EQ(l.LinkDir, 2);
  EXPECT_EQ(l.ServerID, p2->Order);
  EXPECT_EQ(l.InputVarID, 1);
  EXPECT_EQ(l.VarID, mv);
  EXPECT_EQ(LinkFieldTexts(d)[3], "FC1(MV).Value");
}

TEST_F(IoDialogsTest, ProcessorWatchdogRefusesATimeLimitThatIsNoNumber) {
  ProcessorWatchdogDialog d = OpenProcessorWatchdog(*p1);
  d.server = 1;
  d.isAliveTag = "WD.OUT";
  d.itIsAliveTag = "WD.IN";
  for (std::string bad : {"abc", "", "5 мин", "1,2,3"}) {
    d.aliveTime = bad;
    const Outcome out = ApplyProcessorWatchdog(*app, *p1, d, Role::Administrator, &log_);
    EXPECT_FALSE(out.ok()) << bad;
    EXPECT_NE(out.text.find("не является числом"), std::string::npos);
    EXPECT_EQ(p1->WDServerID, 0) << "nothing stored, not even the server";
    EXPECT_EQ(p1->IsAliveTag, "");
  }
  EXPECT_TRUE(log_.Rows().empty());
  d.aliveTime = "2,5";
  ASSERT_TRUE(ApplyProcessorWatchdog(*app, *p1, d, Role::Administrator, &log_).ok());
  EXPECT_EQ(p1->WDServerID, 2);
  EXPECT_DOUBLE_EQ(p1->AliveTime, 2.5);
  EXPECT_EQ(log_.Event().Name, "WD(WDServerID;Тэг IsAliveTag;Тэг ItIsAliveTag;AliveTime)");
  EXPECT_FALSE(ApplyProcessorWatchdog(*app, *p1, d, Role::Operator, &log_).ok());
}

TEST_F(IoDialogsTest, MVWatchdogDialogListsTheMVsAndStores) {
  TWDLink& w = AddWDLink(*p1, 1);
  w.VarID = mv;
  w.ServerID = 1;
  w.Tag = "FC1.ST";
  w.Action = 3;  // ShedOS: no entry of the list
  MVWatchdogDialog d = OpenMVWatchdog(*p1, 1);
  EXPECT_EQ(d.mvNames, std::vector<std::string>{"FC1"});
  EXPECT_EQ(d.mv, 0);
  EXPECT_EQ(d.action, -1);
  d.tagReqMode = "FC1.REQ";
  ASSERT_TRUE(ApplyMVWatchdog(*app, *p1, d, Role::Administrator, &log_).ok());
  EXPECT_EQ(w.TagReqMode, "FC1.REQ");
  EXPECT_EQ(w.Action, 3) << "no action chosen keeps the old one";
  EXPECT_EQ(log_.Event().Name, "WDMV FC1(Тэг статуса(запись))");
  d.action = 2;
  ASSERT_TRUE(ApplyMVWatchdog(*app, *p1, d, Role::Administrator, &log_).ok());
  EXPECT_EQ(w.Action, 2);
  RemoveVariable(*p1, mv);
  EXPECT_FALSE(ApplyMVWatchdog(*app, *p1, d, Role::Administrator, &log_).ok()) << "the MV is gone";
}

TEST_F(IoDialogsTest, ServerDialogShowsTheUsersSettingsButNoPassword) {
  opcua::SettingsFile file;
  std::string error;
  ASSERT_TRUE(opcua::ParseSettings("[opc.tcp://plant:4840]\npolicy=Basic256Sha256\nmode=Sign\nuser=operator\n"
                                   "password_file=plant.pass\nreconnect=off\n",
                                   dir_ / "servers.conf", file, error))
      << error;
  const std::vector<std::string> secured = OpcUaSettingsLines("opc.tcp://plant:4840", file);
  EXPECT_EQ(secured[1], "Безопасность: Basic256Sha256, Sign или SignAndEncrypt");
  EXPECT_EQ(secured[2].rfind("Пользователь: operator, пароль из файла ", 0), 0u) << secured[2];
  EXPECT_EQ(secured[3], "Связь восстанавливается только командой \"Обновить OPC\"");
  const std::vector<std::string> other = OpcUaSettingsLines("opc.tcp://other:4840", file);
  EXPECT_EQ(other, (std::vector<std::string>{"Сервер OPC UA: opc.tcp://other:4840",
                                             "Безопасность: нет (SecurityPolicy None)", "Сеанс: анонимный",
                                             "Учётные данные в проекте не хранятся"}));
}

TEST_F(IoDialogsTest, ServerDialogStoresNoCredentials) {
  ServerDialog d = OpenServerDialog(*p1, 2);
  EXPECT_EQ(d.alias, "UA");
  EXPECT_NE(ServerSettingsLines(d.name).back().find("не хранятся"), std::string::npos);
  d.name = "opc.tcp://operator:secret@host:4840";
  const Outcome out = ApplyServerDialog(*app, *p1, d, Role::Administrator, &log_);
  EXPECT_FALSE(out.ok());
  EXPECT_EQ(p1->servers[1].name, "opc.tcp://host:4840");
  d.name = "opc.tcp://host2:4840/path@x";
  d.alias = "UA2";
  ASSERT_TRUE(ApplyServerDialog(*app, *p1, d, Role::Administrator, &log_).ok());
  EXPECT_EQ(p1->servers[1].alias, "UA2");
  EXPECT_EQ(log_.Event().Name, "сервер UA(Название источника;Название сервера)");
}

// An access layer whose "good" server knows the items named "ok...".
class FakeAccess final : public OpcAccess {
  struct Mgt final : OpcItemMgt {
    OpcResult AddItem(std::string_view, uint32_t&, uint16_t&) override { return kS_OK; }
    OpcResult Read(uint32_t, std::string&, uint16_t&) override { return kS_OK; }
    OpcResult Write(uint32_t, std::string_view) override { return kS_OK; }
  };
  struct Server final : OpcServerObject {
    OpcResult AddGroup(std::string_view, uint32_t, std::shared_ptr<OpcItemMgt>&, uint32_t&) override {
      return kS_OK;
    }
  };

 public:
  bool InitDcomSecurity() override { return true; }
  std::shared_ptr<OpcServerObject> CreateServerObject(std::string_view name) override {
    return name == "good" || name == "nogroup" ? std::make_shared<Server>() : nullptr;
  }
  OpcResult AddGroupToServer(OpcServerObject&, std::string_view name, uint32_t, OpcGroupAdded& out) override {
    if (name == "nogroup") return kE_FAIL;
    out.ItemMgt = std::make_shared<Mgt>();
    return kS_OK;
  }
  OpcResult AddItemToGroup(OpcItemMgt*, std::string_view id, OpcItemAdded&) override {
    return id.substr(0, 2) == "ok" ? kS_OK : kOPC_E_UNKNOWNITEMID;
  }
  OpcResult SyncReadItem(OpcItemMgt*, uint32_t, OpcItemRead& out) override {
    out.Value = "42";
    out.Quality = kQualityGood;
    return kS_OK;
  }
  OpcResult SyncWriteItem(OpcItemMgt*, uint32_t, std::string_view) override { return kS_OK; }
};

TEST_F(IoDialogsTest, OpcTestMarksEachLinkOfItsServer) {
  FakeAccess access;
  EXPECT_EQ(RunOpcTest(PlanOpcTest(*app, *p2), access).message, "Нет серверов или линков!)");
  p1->servers = {{"bad", "B"}, {"good", "nogroup"}, {"good", "G"}};
  p1->links.clear();
  struct L {
    int server;
    const char* tag;
  };
  for (const L& l : {L{1, "a"}, L{2, "b"}, L{3, "ok1"}, L{3, "zz"}}) {
    TVarLink& link = AddLink(*p1, p1->LinkN() + 1);
    link.VarID = cv;
    link.ServerID = l.server;
    link.Tag = l.tag;
  }
  const OpcTestResult r = RunOpcTest(PlanOpcTest(*app, *p1), access);
  ASSERT_EQ(r.serverRows.size(), 4u);
  EXPECT_EQ(r.serverRows[1], (std::vector<std::string>{"B", "NotOk"}));
  EXPECT_EQ(r.serverRows[3], (std::vector<std::string>{"G", "Ok"}));
  ASSERT_EQ(r.linkRows.size(), 5u);
  EXPECT_EQ(r.linkRows[1], (std::vector<std::string>{"TI1.Value(a)", "NotOK(BadServer)"}));
  EXPECT_EQ(r.linkRows[2][1], "NotOK(BadAddGroup)");
  EXPECT_EQ(r.linkRows[3][1], "Ok: 42 (Good)");
  EXPECT_EQ(r.linkRows[4][1], "NotOK(" + std::to_string(kOPC_E_UNKNOWNITEMID) + ")");
}

}  // namespace
}  // namespace velmora::views
