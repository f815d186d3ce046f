#pragma once

// The wizard's notes and the tooltips shared by its pages.

#include <QString>

namespace tomewick::wizard_texts {

inline const QString STR_NOTE_URL = QStringLiteral(
    "@2第一步：粘贴入目录页的网址\n\n    "
    "注意@2@1红色框@1@2中的内容为@2@1必填项@1@"
    "2，即“目录页链接”不能为空，且目录页的内容必须有各章节的链接列表。\n    \n    "
    "绿色框中为搜索小说辅助工具，若习惯在浏览器中自动搜索的可不选用，粘贴好链接后进入@2“@1下一步”@1。");
inline const QString STR_NOTE_DIR_RULE = QStringLiteral(
    "@2第二步：设定目录页规则\n\n    "
    "@2@1红色框@1@2中为必填项，需根据HTML原代码进行分析，可用【原代码】按键快速查看，设定好规则后用【@2@"
    "1测试@1@"
    "2】按键检测规则是否正确。书籍名称规则（非必填）可做为预设网站时自动提取，嫌麻烦也可以在生成任务时再手动"
    "填写。\n\n    "
    "绿色框中可选用@2@1常用规则@1@2进行测试，如测试结果出现乱码可切换编码再试，本页中的“@2@1下一步@1@"
    "2”与“测试”功能相同。@2");
inline const QString STR_NOTE_DIR_TEST = QStringLiteral(
    "@2第三步：目录页规则检测结果\n\n    "
    "列表第一行表示书籍名称，如显示为“未命名”表示书名规则不正确，若要保存为预设网站建议重新设定，否则可略过，"
    "第二行开始表示为搜索到的章节链接，若只有二行数据则说明目录规则设定不正确，可用【@2@1上一步@1@"
    "2】按键进行重设。\n\n    "
    "可选中其中一行目录链接来做章节测试，用【@2@1下一步@1@2】按键进入到章节正文规则设置。@2");
inline const QString STR_NOTE_TEXT_RULE = QStringLiteral(
    "@2第四步：设定章节页规则\n\n    "
    "@2@1红色框@1@2中的内容为必填项，与目录页规则类似。有些网站会将章节分成多页进行显示，可根据是否有【@2@"
    "1下一页@1@"
    "2】的导航链接来区分。分页链接需要手动分析，“插入后缀页”方式不需要输入网页的扩展名，只需要指定第2页链接多"
    "出的文本部分。对于不定页数的可将总页数调大些（会影响捕获速度）。\n\n    "
    "绿色框中可选用常用规则进行测试，如测试结果出现乱码可切换编码再试，本页中的“@2@1下一步@1@"
    "2”与“测试”功能相同。@2");
inline const QString STR_NOTE_TEXT_TEST = QStringLiteral(
    "@2第五步：章节页规则检测结果\n\n    "
    "显示捕获到的章节正文内容，如不正确表示规则设定有问题，用【@2@1上一步@1@2】按键进行重设后再尝试。\n\n    "
    "章节分页时每页仅截取部分正文进行显示，确定捕获正确后用【@2@1下一步@1@2】按键打开章节筛选窗口。\n\n    "
    "右侧【@2@1工具@1@2】按键可切换到文本处理工具面板，能清除一些简单的广告信息。@2");

inline const QString STR_TIP_MODEL = QStringLiteral("为了更好理解规则设定，选择后自动屏蔽不需要填写的规则");
inline const QString STR_TIP_TAG_NAME = QStringLiteral(
    "根据 HTML @1标签名@1来确定规则，如：\n\n@2<@2@1标签名@1 @2属性名1=\"值1\" 属性2=值2><a "
    "href=\"链接\">@2\n@2第一章 XXX</a></@2@1标签名@1@2>@2");
inline const QString STR_TIP_ATTR_NAME = QStringLiteral(
    "根据 HTML 标签中的@1属性名@1来确定规则，如：\n\n@2<标签名@2@1 属性名1@1@2=\"值1\"@2 @1属性2@1@2=值2><a "
    "href=\"链接\">@2\n@2第一章 XXX</a></标签名>@2");
inline const QString STR_TIP_VALUE = QStringLiteral(
    "根据 HTML 标签中的属性的@1值@1来确定规则，如：\n\n@2<标签名 属性名1=\"@2@1值1\"@1@2 属性=@2@1值2@1@2><a "
    "href=\"链接\">@2\n@2第一章 XXX</a></标签名>@2");
inline const QString STR_TIP_PREVIOUS = QStringLiteral("切换到上一个导航@2标签页@2，同标签页上切换效果");
inline const QString STR_TIP_NEXT = QStringLiteral(
    "切换到下一个导航@2标签页@2\n@1新建任务@1时用来解锁下一标签页功能\n@2编辑预设网站规则@2时不建议使用");
inline const QString STR_TIP_CREATE_TASK =
    QStringLiteral("打开@2生成任务窗口@2，筛选重复的章节，也可以手动修改章节名称");
inline const QString STR_TIP_SAVE_RULE = QStringLiteral("将设定好的规则保存到@2预设网站@2中");

// The chapter encoding list's first entry, and the detection entry of both lists.
inline const QString STR_SAME_AS_TOC = QStringLiteral("同目录页");
inline const QString STR_DETECT = QStringLiteral("自动检测");

inline const QString STR_CREATE_TASK = QStringLiteral("生成任务");
inline const QString STR_NEXT = QStringLiteral("下一步");
inline const QString STR_SAVE_RULE = QStringLiteral("保存规则");

inline const QStringList STRS_COMBOBOX_NAMES = {"p", "a", "div", "li", "ul", "dd", "span", "h1", "h2", "h3"};
inline const QStringList STRS_COMBOBOX_ATTRIBUTES = {"id",     "class", "title", "name",
                                                     "target", "style", "href"};
inline const QStringList STRS_COMBOBOX_PAGE_PARTS = {"_2", "_1", "2", "1"};

}  // namespace tomewick::wizard_texts
