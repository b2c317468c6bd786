<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>forms</name>
    <message>
        <source>file not found</source>
        <translation>файл не найден</translation>
    </message>
    <message>
        <source>path not found</source>
        <translation>путь не найден</translation>
    </message>
    <message>
        <source>not a picture</source>
        <translation>это не рисунок</translation>
    </message>
    <message>
        <source>picture too large</source>
        <translation>рисунок слишком велик</translation>
    </message>
    <message>
        <source>input past end of file</source>
        <translation>чтение за концом файла</translation>
    </message>
    <message>
        <source>bad file number</source>
        <translation>неверный номер файла</translation>
    </message>
    <message>
        <source>file already open</source>
        <translation>файл уже открыт</translation>
    </message>
    <message>
        <source>division by zero</source>
        <translation>деление на ноль</translation>
    </message>
    <message>
        <source>overflow</source>
        <translation>переполнение</translation>
    </message>
    <message>
        <source>invalid operation</source>
        <translation>недопустимая операция</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>не хватает памяти</translation>
    </message>
    <message>
        <source>(none: set FORMS_DRIVE_X to a folder, or HOME to an absolute path)</source>
        <translation>(нет: укажите папку в FORMS_DRIVE_X или абсолютный путь в HOME)</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>нет доступа</translation>
    </message>
    <message>
        <source>item too long</source>
        <translation>слишком длинный элемент</translation>
    </message>
    <message>
        <source>the backdrop picture</source>
        <translation>фоновый рисунок</translation>
    </message>
    <message>
        <source>the subject picture</source>
        <translation>рисунок предмета</translation>
    </message>
    <message>
        <source>the grid file</source>
        <translation>файл сетки</translation>
    </message>
    <message>
        <source>%1 is %2.</source>
        <translation>%1 — это %2.</translation>
    </message>
    <message>
        <source>Put it in the folder
%1</source>
        <translation>Положите его в папку
%1</translation>
    </message>
    <message>
        <source>Replace it in the folder
%1</source>
        <translation>Замените его в папке
%1</translation>
    </message>
    <message>
        <source>Usage: %1 [--help] [--version]</source>
        <translation>Запуск: %1 [--help] [--version]</translation>
    </message>
    <message>
        <source>Drive x: is the folder
  %1
(set FORMS_DRIVE_X to name another one). The files read from it:</source>
        <translation>Диск x: — это папка
  %1
(другую папку можно задать в FORMS_DRIVE_X). Из неё читаются файлы:</translation>
    </message>
    <message>
        <source>Keys: Up steps nearer, Down steps farther away, any key draws the picture again.</source>
        <translation>Клавиши: стрелка вверх — шаг ближе, стрелка вниз — шаг дальше, любая клавиша рисует картинку заново.</translation>
    </message>
    <message>
        <source>Walk up to a picture and back away from it: Up steps nearer and Down farther, a quarter step at a time between 1 and 500.</source>
        <translation>Подойдите к картинке и отойдите от неё: стрелка вверх — ближе, стрелка вниз — дальше, на четверть шага за раз, от 1 до 500.</translation>
    </message>
    <message>
        <source>Walk up to a picture and back away from it: Up steps nearer and Down farther, in whole steps between 1 and 50.</source>
        <translation>Подойдите к картинке и отойдите от неё: стрелка вверх — ближе, стрелка вниз — дальше, целыми шагами от 1 до 50.</translation>
    </message>
    <message>
        <source>too many open files</source>
        <translation>слишком много открытых файлов</translation>
    </message>
    <message>
        <source>at most %1 files may be open, and %2 are needed</source>
        <translation>открыто может быть не больше %1 файлов, а нужно %2</translation>
    </message>
    <message>
        <source>the address space is limited to %1 MiB, and %2 MiB are needed</source>
        <translation>адресное пространство ограничено %1 МиБ, а нужно %2 МиБ</translation>
    </message>
</context>
</TS>
