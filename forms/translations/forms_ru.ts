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
        <source>What it draws follows a design, reproduced as it was made:</source>
        <translation>Рисует по замыслу, воспроизведённому таким, каким он был сделан:</translation>
    </message>
    <message>
        <source>A backdrop larger than its surface shows only its top-left corner, at its own size: the design never scales a backdrop.</source>
        <translation>Фоновый рисунок, который больше своей поверхности, виден только левым верхним углом в своём размере: по замыслу фон никогда не масштабируется.</translation>
    </message>
    <message>
        <source>An animated picture (GIF, WebP) shows only its first frame: the design reads one still picture from each file.</source>
        <translation>У анимированного рисунка (GIF, WebP) виден только первый кадр: по замыслу из каждого файла читается один неподвижный рисунок.</translation>
    </message>
    <message>
        <source>The subject is always drawn stretched to the shape of the surfaces, about 1.46 to 1, whatever its own proportions: the design sizes it from the surfaces&apos; width and height alike.</source>
        <translation>Рисунок предмета всегда растянут по форме поверхностей, примерно 1,46 к 1, каковы бы ни были его собственные пропорции: по замыслу его ширина и высота берутся от ширины и высоты поверхностей.</translation>
    </message>
    <message>
        <source>The surfaces are a fixed area of 761 by 521 pixels, 16 pixels in from the top-left corner of the maximized window, whatever the screen: the design gives them that size.</source>
        <translation>Поверхности — неизменная область 761 на 521 пиксель, в 16 пикселях от левого верхнего угла развёрнутого окна, каким бы ни был экран: такой размер им задан замыслом.</translation>
    </message>
    <message>
        <source>The subject is always drawn stretched to a square, whatever its own proportions: the design gives it one side for its width and its height.</source>
        <translation>Рисунок предмета всегда растянут в квадрат, каковы бы ни были его собственные пропорции: по замыслу у него одна сторона и для ширины, и для высоты.</translation>
    </message>
    <message>
        <source>The surface is a fixed square of 401 by 401 pixels, its border included, which a larger window neither moves nor grows: the design gives it that size.</source>
        <translation>Поверхность — неизменный квадрат 401 на 401 пиксель вместе с рамкой: в большем окне она не сдвигается и не растёт, такой размер ей задан замыслом.</translation>
    </message>
    <message>
        <source>Keys: Up steps nearer, Down steps farther away, any key draws the picture again.</source>
        <translation>Клавиши: стрелка вверх — шаг ближе, стрелка вниз — шаг дальше, любая клавиша перерисовывает рисунок.</translation>
    </message>
    <message>
        <source>Walk up to a picture and back away from it: Up steps nearer and Down farther, a quarter step at a time between 1 and 500.</source>
        <translation>Подойдите к рисунку и отойдите от него: стрелка вверх — ближе, стрелка вниз — дальше, на четверть шага за раз, от 1 до 500.</translation>
    </message>
    <message>
        <source>Walk up to a picture and back away from it: Up steps nearer and Down farther, in whole steps between 1 and 50.</source>
        <translation>Подойдите к рисунку и отойдите от него: стрелка вверх — ближе, стрелка вниз — дальше, целыми шагами от 1 до 50.</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Слишком много уровней символьных ссылок</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Слишком много открытых файлов</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>Слишком много открытых файлов в системе</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода-вывода</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Не удаётся выделить память</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>Значение слишком велико для этого типа данных</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>Операция не позволена</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>Нет такого устройства</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>Ресурс временно недоступен</translation>
    </message>
    <message>
        <source>cannot be read (%1)</source>
        <translation>не удаётся прочитать (%1)</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>это папка</translation>
    </message>
    <message>
        <source>not a plain file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>файл пуст</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>не удаётся прочитать</translation>
    </message>
    <message>
        <source>no picture format that is read</source>
        <translation>формат не из числа читаемых</translation>
    </message>
    <message>
        <source>%1 pictures with %2 images are not read</source>
        <translation>рисунки %1 с изображениями %2 не читаются</translation>
    </message>
    <message>
        <source>the image decoded is not the size the file gives</source>
        <translation>декодированное изображение не того размера, что указан в файле</translation>
    </message>
    <message>
        <source>the file ends before the picture is complete</source>
        <translation>файл кончается раньше, чем рисунок</translation>
    </message>
    <message>
        <source>the JPEG XL codestream is broken</source>
        <translation>поток данных JPEG XL повреждён</translation>
    </message>
    <message>
        <source>the file holds no picture</source>
        <translation>в файле нет рисунка</translation>
    </message>
    <message>
        <source>ISO media (brand &apos;%1&apos;)</source>
        <translation>ISO media (марка «%1»)</translation>
    </message>
    <message>
        <source>the file claims more than the decoder&apos;s limits allow</source>
        <translation>файл заявляет больше, чем позволяют пределы декодера</translation>
    </message>
    <message>
        <source>a box of the file is larger than what holds it</source>
        <translation>блок файла больше того, что его содержит</translation>
    </message>
    <message>
        <source>the tiles of its grid are not all there as it says</source>
        <translation>плиток его сетки нет всех, как он заявляет</translation>
    </message>
    <message>
        <source>a part every %1 file has is missing</source>
        <translation>нет части, которая есть в каждом файле %1</translation>
    </message>
    <message>
        <source>its coded image is broken</source>
        <translation>его закодированное изображение повреждено</translation>
    </message>
    <message>
        <source>the %1 file is broken</source>
        <translation>файл %1 повреждён</translation>
    </message>
    <message>
        <source>%1 pictures are not read</source>
        <translation>рисунки %1 не читаются</translation>
    </message>
    <message>
        <source>%1 pictures cannot be read here (no decoder is installed)</source>
        <translation>рисунки %1 здесь не читаются (не установлен декодер)</translation>
    </message>
    <message>
        <source>the file ends before its pixel data</source>
        <translation>файл обрывается до данных пикселей</translation>
    </message>
    <message>
        <source>%1 x %2 pixels, %3 MiB</source>
        <translation>%1 x %2 пикс., %3 МиБ</translation>
    </message>
    <message>
        <source>the BMP header is incomplete</source>
        <translation>заголовок BMP неполон</translation>
    </message>
    <message>
        <source>the file ends inside its header</source>
        <translation>файл обрывается внутри заголовка</translation>
    </message>
    <message>
        <source>the file ends inside its directory</source>
        <translation>файл обрывается внутри списка изображений</translation>
    </message>
    <message>
        <source>the file ends before its pixel data (%1 of %2 bytes)</source>
        <translation>файл обрывается до данных пикселей (%1 из %2 байт)</translation>
    </message>
    <message>
        <source>the file ends before its pixel data (%1 of at least %2 bytes)</source>
        <translation>файл обрывается до данных пикселей (%1 из не менее чем %2 байт)</translation>
    </message>
    <message>
        <source>the file ends before its closing chunk (%1 bytes)</source>
        <translation>файл обрывается до завершающего блока (%1 байт)</translation>
    </message>
    <message>
        <source>the picture has no pixels</source>
        <translation>в рисунке нет пикселей</translation>
    </message>
    <message>
        <source>%1 x %2 pixels, a side longer than 65535</source>
        <translation>%1 x %2 пикс., сторона длиннее 65535</translation>
    </message>
    <message>
        <source>%1 x %2 pixels, more than 16384 x 16384</source>
        <translation>%1 x %2 пикс., больше чем 16384 x 16384</translation>
    </message>
    <message>
        <source>%1 x %2 pixels, more than 256 MiB: %3 pictures are decoded whole</source>
        <translation>%1 x %2 пикс., больше 256 МиБ: рисунки %3 декодируются целиком</translation>
    </message>
    <message>
        <source>%1 bytes cannot hold %2 x %3 pixels</source>
        <translation>%2 x %3 пикс. не уместить в файле размером %1 байт</translation>
    </message>
    <message>
        <source>more than one name matches without regard to case: %1</source>
        <translation>без учёта регистра подходит больше одного имени: %1</translation>
    </message>
    <message>
        <source>%1 (a name holds a NUL byte)</source>
        <translation>%1 (в имени есть нулевой байт)</translation>
    </message>
    <message>
        <source>%1 (drive %2: has no folder: set FORMS_DRIVE_%3 to one, or HOME to an absolute path)</source>
        <translation>%1 (у диска %2: нет папки: укажите её в FORMS_DRIVE_%3 или абсолютный путь в HOME)</translation>
    </message>
    <message>
        <source>%1 (climbs above the drive's directory %2)</source>
        <translation>%1 (выходит за пределы папки диска %2)</translation>
    </message>
    <message>
        <source>the items up to item %1 take more than 64 MiB</source>
        <translation>элементы с 1-го по %1-й занимают больше 64 МиБ</translation>
    </message>
    <message>
        <source>more than 1 MiB of blank lines or padding before item %1</source>
        <translation>больше 1 МиБ пустых строк и пробелов перед элементом %1</translation>
    </message>
    <message>
        <source>item %1 is longer than 1 MiB</source>
        <translation>элемент %1 длиннее 1 МиБ</translation>
    </message>
    <message>
        <source>16-bit integer %1</source>
        <translation>16-битное целое %1</translation>
    </message>
    <message>
        <source>single precision of %1</source>
        <translation>одинарная точность для %1</translation>
    </message>
    <message>
        <source>arctangent of %1</source>
        <translation>арктангенс %1</translation>
    </message>
    <message>
        <source>conversion to a 16-bit integer</source>
        <translation>преобразование в 16-битное целое</translation>
    </message>
    <message>
        <source>PaintPicture was given no picture</source>
        <translation>PaintPicture вызван без рисунка</translation>
    </message>
    <message>
        <source>no control array element %1</source>
        <translation>в массиве элементов управления нет элемента %1</translation>
    </message>
    <message>
        <source>file number %1</source>
        <translation>файл номер %1</translation>
    </message>
    <message>
        <source>file number %1 is not open</source>
        <translation>файл номер %1 не открыт</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>не удалось прочитать %1</translation>
    </message>
    <message>
        <source>DISPLAY is not set</source>
        <translation>переменная DISPLAY не задана</translation>
    </message>
    <message>
        <source>no X server accepts a client at DISPLAY=%1</source>
        <translation>ни один X-сервер не принимает подключения по DISPLAY=%1</translation>
    </message>
    <message>
        <source>%1: cannot open the display: %2</source>
        <translation>%1: не удаётся открыть дисплей: %2</translation>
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
    <message>
        <source>Permission denied</source>
        <translation>Отказано в доступе</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На устройстве не осталось свободного места</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена дисковая квота</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>drive %1: cannot be made at %2 (%3)</source>
        <translation>диск %1: не удаётся создать в %2 (%3)</translation>
    </message>
    <message>
        <source>%1: cannot write the answer: %2</source>
        <translation>%1: не удаётся вывести ответ: %2</translation>
    </message>
    <message>
        <source>%1: takes no arguments (&quot;%2&quot;): it reads its pictures from drive x:, the folder %3; %1 --help says more</source>
        <translation>%1: аргументы не принимаются («%2»): рисунки читаются с диска x:, из папки %3; подробнее: %1 --help</translation>
    </message>
    <message>
        <source>its size is not told, and it goes on past %1 MiB</source>
        <translation>его размер неизвестен, а длина больше %1 МиБ</translation>
    </message>
    <message>
        <source>%1 scans, more than %2</source>
        <translation>проходов: %1, больше %2</translation>
    </message>
    <message>
        <source>disk full</source>
        <translation>диск заполнен</translation>
    </message>
    <message>
        <source>the stack is limited to %1 KiB, and %2 KiB are needed</source>
        <translation>стек ограничен %1 КиБ, а нужно %2 КиБ</translation>
    </message>
    <message>
        <source>bad CRC in chunk %1</source>
        <translation>неверная контрольная сумма (CRC) в блоке %1</translation>
    </message>
    <message>
        <source>chunk %1 is larger than %2 MiB</source>
        <translation>блок %1 больше %2 МиБ</translation>
    </message>
    <message>
        <source>chunk %1 is larger than its picture&apos;s pixels need</source>
        <translation>блок %1 больше, чем нужно пикселям рисунка</translation>
    </message>
    <message>
        <source>unknown critical chunk %1</source>
        <translation>неизвестный обязательный блок %1</translation>
    </message>
    <message>
        <source>the image data is broken</source>
        <translation>данные пикселей повреждены</translation>
    </message>
    <message>
        <source>the JPEG header is broken</source>
        <translation>заголовок JPEG повреждён</translation>
    </message>
    <message>
        <source>decoding it takes more work than %1 bytes may ask for</source>
        <translation>его декодирование требует больше работы, чем допустимо для %1 байт</translation>
    </message>
    <message>
        <source>progressive JPEG</source>
        <translation>прогрессивного JPEG</translation>
    </message>
    <message>
        <source>multi-scan JPEG</source>
        <translation>JPEG из нескольких сканов</translation>
    </message>
    <message>
        <source>lossless JPEG</source>
        <translation>JPEG без потерь</translation>
    </message>
    <message>
        <source>hierarchical JPEG</source>
        <translation>иерархического JPEG</translation>
    </message>
    <message>
        <source>%1-bit JPEG</source>
        <translation>%1-битного JPEG</translation>
    </message>
    <message>
        <source>the PNG header is broken</source>
        <translation>заголовок PNG повреждён</translation>
    </message>
    <message>
        <source>the PNG file is broken</source>
        <translation>файл PNG повреждён</translation>
    </message>
    <message>
        <source>the window&apos;s pixels</source>
        <translation>пиксели окна</translation>
    </message>
</context>
</TS>
