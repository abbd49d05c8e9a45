/*
 * Picks a message by using the status code as a table index and the language as a column, then
 * fills in the detail number where the text has a slot for it. The table is constant and each call
 * builds its own string, so concurrent calls need no lock.
 */
#include "rfidapi/ErrorText.h"

#include <array>

namespace orvel::rfidapi {

namespace {

// Row order is the lookup key: a row inserted or moved shifts the text of the codes after it.
struct Texts {
    const char* zhCN;
    const char* zhTW;
    const char* en;
};

// Indexed by status code.
constexpr std::array<Texts, 0x12> kTexts = {{
    {"操作成功", "操作成功", "success"},
    {"读写器应答超时", "讀寫器應答逾時", "no reply from the reader in time"},
    {"请求数据校验错误", "請求資料校驗錯誤", "the request arrived damaged (CRC error)"},
    {"未知命令", "未知命令", "unknown command"},
    {"参数错误", "參數錯誤", "invalid parameter"},
    {"标签不存在", "標籤不存在", "no such tag"},
    {"密码错误", "密碼錯誤", "wrong password"},
    {"标签数据区已锁定", "標籤資料區已鎖定", "the tag area is locked"},
    {"数值超出范围", "數值超出範圍", "value out of range"},
    {"该型号读写器不支持此功能", "該型號讀寫器不支援此功能", "not supported by this reader model"},
    {"读写器忙", "讀寫器忙碌", "the reader is busy"},
    {"句柄未打开", "控制代碼未開啟", "the handle is not open"},
    {"连接读写器失败", "連接讀寫器失敗", "connecting to the reader failed"},
    {"应答数据超出缓冲区长度", "應答資料超出緩衝區長度",
     "the reply does not fit the caller's buffer"},
    {"通信链路错误", "通訊鏈路錯誤", "the link to the reader failed"},
    {"标签报告队列已满或关闭时未取走,丢失%llu条", "標籤報告佇列已滿或關閉時未取走,遺失%llu筆",
     "tag reports were lost: the report queue was full, or the handle was closed before they "
     "were taken (%llu lost)"},
    {"操作失败", "操作失敗", "the operation failed"},
    {"读写器应答格式错误", "讀寫器應答格式錯誤", "the reader's reply is malformed"},
}};

constexpr Texts kUnknown = {"未知错误", "未知錯誤", "unknown error"};

}  // namespace

std::string errorText(protocol::Status code, uint64_t detail, uint8_t language) {
    const auto index = static_cast<size_t>(code);
    // The last row is 0x11, so a code of 0x12 gets kUnknown instead of reading past the table.
    const Texts& t = index < kTexts.size() ? kTexts[index] : kUnknown;
    // A language value other than 1 or 2 falls back to simplified Chinese.
    const char* text = language == kTraditionalChinese ? t.zhTW
                       : language == kEnglish          ? t.en
                                                       : t.zhCN;
    if (code != protocol::Status::Overflow) {
        return text;
    }
    std::string out = text;
    const size_t at = out.find("%llu");
    if (at != std::string::npos) {
        // Plain text replacement, no printf: with detail 12, "(%llu lost)" becomes "(12 lost)".
        out.replace(at, 4, std::to_string(detail));
    }
    return out;
}

}  // namespace orvel::rfidapi
