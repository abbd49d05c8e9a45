// The WiFi page's seven query outcomes in the order it logs them.
#pragma once

#include <QStringList>

inline const QStringList kQueryDone = {
    "查询WIFI网络参数成功", "查询WIFI网络名称成功",   "查询密钥成功",    "查询WIFI安全选项成功",
    "查询网络MAC地址成功",  "查询Socket连接信息成功", "查询工作模式成功"};
inline const QStringList kQueryFailed = {
    "查询WIFI网络参数失败", "查询WIFI网络名称失败",   "查询密钥失败",    "查询WIFI安全选项失败",
    "查询网络MAC地址失败",  "查询Socket连接信息失败", "查询工作模式失败"};
