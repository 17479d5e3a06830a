<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="zh_CN">
<context>
    <name>UiText</name>
    <message>
        <source>扫描仪:</source>
        <translation>Scanner:</translation>
    </message>
    <message>
        <source>预设值:</source>
        <translation>Preset:</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>NULL</source>
        <translation>NULL</translation>
    </message>
    <message>
        <source>浏览扫描仪...</source>
        <translation>Browse scanners...</translation>
    </message>
    <message>
        <source>照片、图像等</source>
        <translation>Photos and pictures</translation>
    </message>
    <message>
        <source>包含文本的文档</source>
        <translation>Documents with text</translation>
    </message>
    <message>
        <source>彩色文档</source>
        <translation>Colour documents</translation>
    </message>
    <message>
        <source>一般用途</source>
        <translation>General use</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>编辑...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>稿台</source>
        <translation>Flatbed</translation>
    </message>
    <message>
        <source>文档进纸器</source>
        <translation>Document feeder</translation>
    </message>
    <message>
        <source>文档进纸器(自动双面)</source>
        <translation>Document feeder (two-sided)</translation>
    </message>
    <message>
        <source>真彩色</source>
        <translation>True colour</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>Black and white</translation>
    </message>
    <message>
        <source>75  dpi</source>
        <translation>75  dpi</translation>
    </message>
    <message>
        <source>150 dpi</source>
        <translation>150 dpi</translation>
    </message>
    <message>
        <source>300 dpi</source>
        <translation>300 dpi</translation>
    </message>
    <message>
        <source>600 dpi</source>
        <translation>600 dpi</translation>
    </message>
    <message>
        <source>1200 dpi</source>
        <translation>1200 dpi</translation>
    </message>
    <message>
        <source>A4</source>
        <translation>A4</translation>
    </message>
    <message>
        <source>A5</source>
        <translation>A5</translation>
    </message>
    <message>
        <source>JIS B5</source>
        <translation>JIS B5</translation>
    </message>
    <message>
        <source>全稿台</source>
        <translation>Whole flatbed</translation>
    </message>
    <message>
        <source>Letter</source>
        <translation>Letter</translation>
    </message>
    <message>
        <source>Legal</source>
        <translation>Legal</translation>
    </message>
    <message>
        <source>Folio</source>
        <translation>Folio</translation>
    </message>
    <message>
        <source>A6</source>
        <translation>A6</translation>
    </message>
    <message>
        <source>文档来源:</source>
        <translation>Document source:</translation>
    </message>
    <message>
        <source>色彩模式:</source>
        <translation>Colour mode:</translation>
    </message>
    <message>
        <source>分辨率:</source>
        <translation>Resolution:</translation>
    </message>
    <message>
        <source>扫描区域:</source>
        <translation>Scan area:</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>手动双面</source>
        <translation>Manual duplex</translation>
    </message>
    <message>
        <source>正在扫描...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>已扫描的项目</source>
        <translation>Scanned items</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>批次</source>
        <translation>Batch</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>最小</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>最大</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>全部逆时针旋转90度</source>
        <translation>Rotate all 90° anticlockwise</translation>
    </message>
    <message>
        <source>全部顺时针旋转90度</source>
        <translation>Rotate all 90° clockwise</translation>
    </message>
    <message>
        <source>全部删除</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>图像尺寸:</source>
        <translation>Image size:</translation>
    </message>
    <message>
        <source>数据大小(未压缩):</source>
        <translation>Data size (uncompressed):</translation>
    </message>
    <message>
        <source>停止扫描</source>
        <translation>Stop scan</translation>
    </message>
    <message>
        <source>重设</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>裁剪</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>约束:</source>
        <translation>Constraint:</translation>
    </message>
    <message>
        <source>调整</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>曝光:</source>
        <translation>Exposure:</translation>
    </message>
    <message>
        <source>对比度:</source>
        <translation>Contrast:</translation>
    </message>
    <message>
        <source>亮度:</source>
        <translation>Brightness:</translation>
    </message>
    <message>
        <source>饱和度:</source>
        <translation>Saturation:</translation>
    </message>
    <message>
        <source>温度:</source>
        <translation>Temperature:</translation>
    </message>
    <message>
        <source>色泽:</source>
        <translation>Tint:</translation>
    </message>
    <message>
        <source>摆正</source>
        <translation>Straighten</translation>
    </message>
    <message>
        <source>角度:</source>
        <translation>Angle:</translation>
    </message>
    <message>
        <source>度</source>
        <translation>degrees</translation>
    </message>
    <message>
        <source>选择扫描仪</source>
        <translation>Select scanner</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>USB搜索</source>
        <translation>Search USB</translation>
    </message>
    <message>
        <source>网络搜索</source>
        <translation>Search network</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Gamma:</source>
        <translation>Gamma:</translation>
    </message>
    <message>
        <source>阈值:</source>
        <translation>Threshold:</translation>
    </message>
    <message>
        <source>确定要删除吗?</source>
        <translation>Delete the selected pages?</translation>
    </message>
    <message>
        <source>确定要全部删除吗?</source>
        <translation>Delete all pages?</translation>
    </message>
    <message>
        <source>请先选择扫描仪</source>
        <translation>Please select a scanner first</translation>
    </message>
    <message>
        <source>扫描仪未连接，请检查电源是否开启，或USB连接是否正常，或网络连接是否正常。</source>
        <translation>The scanner is not connected. Check that it is switched on and that its USB or network connection works.</translation>
    </message>
    <message>
        <source>扫描仪连接中断，请重启扫描任务。</source>
        <translation>The connection to the scanner was interrupted. Please start the scan again.</translation>
    </message>
    <message>
        <source>扫描仪忙。</source>
        <translation>The scanner is busy.</translation>
    </message>
    <message>
        <source>文档进纸器无文档。</source>
        <translation>The document feeder is empty.</translation>
    </message>
    <message>
        <source> 文档进纸器堵塞。 </source>
        <translation> Paper jam in the document feeder. </translation>
    </message>
    <message>
        <source>文档进纸器上盖打开。</source>
        <translation>The document feeder cover is open.</translation>
    </message>
    <message>
        <source>扫描仪内部故障，请尝试重启设备或联系客服。</source>
        <translation>Internal scanner error. Please restart the device or contact support.</translation>
    </message>
    <message>
        <source>内存或磁盘空间不足，请释放后，重启扫描任务。</source>
        <translation>Not enough memory or disk space. Free some and start the scan again.</translation>
    </message>
    <message>
        <source>全部旋转180度</source>
        <translation>Rotate all 180°</translation>
    </message>
    <message>
        <source>4 x 6(10 x 15厘米)</source>
        <translation>4 x 6 (10 x 15 cm)</translation>
    </message>
    <message>
        <source>5 x 7(13 x 18厘米)</source>
        <translation>5 x 7 (13 x 18 cm)</translation>
    </message>
    <message>
        <source>6 x 8(15 x 20厘米)</source>
        <translation>6 x 8 (15 x 20 cm)</translation>
    </message>
    <message>
        <source>8 x 10(15 x 25厘米)</source>
        <translation>8 x 10 (15 x 25 cm)</translation>
    </message>
    <message>
        <source>正方形</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>位置:</source>
        <translation>Location:</translation>
    </message>
    <message>
        <source>格式:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>扫描图</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>无扫描图像，请先进行扫描。</source>
        <translation>There are no scanned images. Please scan first.</translation>
    </message>
    <message>
        <source>其他...</source>
        <translation>Other...</translation>
    </message>
    <message>
        <source>BMP</source>
        <translation>BMP</translation>
    </message>
    <message>
        <source>PNG</source>
        <translation>PNG</translation>
    </message>
    <message>
        <source>JPEG</source>
        <translation>JPEG</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>TIFF</source>
        <translation>TIFF</translation>
    </message>
    <message>
        <source>文件夹</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>打印机</source>
        <translation>Printer</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save images</translation>
    </message>
    <message>
        <source>正在旋转，请稍候...</source>
        <translation>Rotating, please wait...</translation>
    </message>
    <message>
        <source>逆时针旋转90度</source>
        <translation>Rotate 90° anticlockwise</translation>
    </message>
    <message>
        <source>顺时针旋转90度</source>
        <translation>Rotate 90° clockwise</translation>
    </message>
    <message>
        <source>旋转180度</source>
        <translation>Rotate 180°</translation>
    </message>
    <message>
        <source>第 1 页</source>
        <translation>Page 1</translation>
    </message>
    <message>
        <source>选择保存位置</source>
        <translation>Choose where to save</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>图片保存完毕</source>
        <translation>The images have been saved</translation>
    </message>
    <message>
        <source>文件目录不存在，请重新选择保存位置</source>
        <translation>The folder does not exist. Please choose where to save again.</translation>
    </message>
    <message>
        <source>图片未保存，确定要退出吗？</source>
        <translation>The images have not been saved. Quit anyway?</translation>
    </message>
    <message>
        <source>横向扫描</source>
        <translation>Landscape scan</translation>
    </message>
    <message>
        <source>请检查文档进纸器是否有文档，或是否堵塞，或是否上盖打开。</source>
        <translation>Check whether the document feeder has paper, is jammed or has its cover open.</translation>
    </message>
    <message>
        <source>400 dpi</source>
        <translation>400 dpi</translation>
    </message>
    <message>
        <source>A3</source>
        <translation>A3</translation>
    </message>
    <message>
        <source>正在扫描，请先停止扫描。</source>
        <translation>A scan is running. Please stop it first.</translation>
    </message>
    <message>
        <source>请清理文档进纸器并重新放纸。</source>
        <translation>Please clean the document feeder and load the paper again.</translation>
    </message>
    <message>
        <source>与扫描仪通信发生错误，请重新扫描。</source>
        <translation>Communication with the scanner failed. Please scan again.</translation>
    </message>
    <message>
        <source>重张进纸，请分离纸张并重新扫描。</source>
        <translation>Several sheets were fed at once. Separate the sheets and scan again.</translation>
    </message>
    <message>
        <source>连接扫描仪失败，请重新连接或尝试重启扫描仪。</source>
        <translation>Could not connect to the scanner. Please reconnect or restart the scanner.</translation>
    </message>
    <message>
        <source>正在保存中，请稍候...</source>
        <translation>Saving, please wait...</translation>
    </message>
    <message>
        <source>参数设置错误，请重新设置并扫描。</source>
        <translation>The settings are not valid. Please change them and scan again.</translation>
    </message>
    <message>
        <source>卡片</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>自动检测</source>
        <translation>Auto-detect</translation>
    </message>
    <message>
        <source>OFD</source>
        <translation>OFD</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>自动（双面）</source>
        <translation>Auto (two-sided)</translation>
    </message>
    <message>
        <source>文件%1已经存在</source>
        <translation>The file %1 already exists</translation>
    </message>
    <message>
        <source>覆盖</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>将此操作应用到所有文件</source>
        <translation>Apply to all files</translation>
    </message>
    <message>
        <source>将所有图片合并到一个PDF文件:</source>
        <translation>Merge all images into one PDF file:</translation>
    </message>
    <message>
        <source>保存后自动打开图像文件夹</source>
        <translation>Open the image folder after saving</translation>
    </message>
    <message>
        <source>恢复默认值</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>创建文件失败，请检查是否权限不足。&#xd;
</source>
        <translation>Could not create the file. Please check the permissions.&#xd;
</translation>
    </message>
    <message>
        <source>没有选择图片，请选择图片后保存</source>
        <translation>No image is selected. Please select images to save.</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>缩略图生成失败，请检查是否内存不足。</source>
        <translation>Could not make the thumbnail. Please check that enough memory is free.</translation>
    </message>
    <message>
        <source>平板上盖打开。</source>
        <translation>The flatbed cover is open.</translation>
    </message>
    <message>
        <source>将所有图片合并到一个OFD文件:</source>
        <translation>Merge all images into one OFD file:</translation>
    </message>
    <message>
        <source>搜索扫描仪</source>
        <translation>Search for scanners</translation>
    </message>
    <message>
        <source>手动输入扫描仪IP地址</source>
        <translation>Enter the scanner's IP address</translation>
    </message>
    <message>
        <source>IP(v4)地址</source>
        <translation>IP(v4) address</translation>
    </message>
    <message>
        <source>IP(v6)地址</source>
        <translation>IP(v6) address</translation>
    </message>
    <message>
        <source>主机名</source>
        <translation>Host name</translation>
    </message>
    <message>
        <source>输入的IP地址不正确</source>
        <translation>The IP address entered is not valid</translation>
    </message>
    <message>
        <source>无法解析主机名</source>
        <translation>The host name cannot be resolved</translation>
    </message>
    <message>
        <source>磁盘空间不足，无法开始扫描</source>
        <translation>Not enough disk space to start the scan</translation>
    </message>
    <message>
        <source>内存不足，无法开始扫描</source>
        <translation>Not enough memory to start the scan</translation>
    </message>
    <message>
        <source>作业被取消</source>
        <translation>The job was cancelled</translation>
    </message>
    <message>
        <source>数据清除中...			</source>
        <translation>Clearing data...			</translation>
    </message>
    <message>
        <source>去黑边</source>
        <translation>Remove black borders</translation>
    </message>
    <message>
        <source>抹白</source>
        <translation>Fill white</translation>
    </message>
    <message>
        <source>显示原图</source>
        <translation>Show the original</translation>
    </message>
    <message>
        <source>不支持该规格，请更改扫描参数设置</source>
        <translation>This size is not supported. Please change the scan settings.</translation>
    </message>
    <message>
        <source>扫描图像列表(可通过拖动调整顺序)</source>
        <translation>Scanned images (drag to reorder)</translation>
    </message>
    <message>
        <source>保存后自动删除临时图像文件</source>
        <translation>Delete the temporary image files after saving</translation>
    </message>
    <message>
        <source>请输入合并的文件名</source>
        <translation>Please enter the name of the merged file</translation>
    </message>
    <message>
        <source>未检测到原件尺寸，请开合平板盖</source>
        <translation>The size of the original was not detected. Please open and close the flatbed cover.</translation>
    </message>
    <message>
        <source>200 dpi</source>
        <translation>200 dpi</translation>
    </message>
    <message>
        <source>Big 16K长边</source>
        <translation>Big 16K long edge</translation>
    </message>
    <message>
        <source>8K</source>
        <translation>8K</translation>
    </message>
    <message>
        <source>Big 16K</source>
        <translation>Big 16K</translation>
    </message>
    <message>
        <source>成功</source>
        <translation>Succeeded</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>扫描仪</source>
        <translation>Scanner</translation>
    </message>
    <message>
        <source>文件名</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>文件格式</source>
        <translation>File format</translation>
    </message>
    <message>
        <source>存储位置</source>
        <translation>Location</translation>
    </message>
    <message>
        <source>扫描单次作业页数</source>
        <translation>Pages in this job</translation>
    </message>
    <message>
        <source>扫描时间</source>
        <translation>Scan time</translation>
    </message>
    <message>
        <source>扫描结果</source>
        <translation>Scan result</translation>
    </message>
    <message>
        <source>清除数据</source>
        <translation>Clear data</translation>
    </message>
    <message>
        <source>数据清除完成			</source>
        <translation>Data cleared			</translation>
    </message>
    <message>
        <source>正在加载...</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>选择的路径没有写入权限，请选择其它路径。</source>
        <translation>The chosen folder is not writable. Please choose another folder.</translation>
    </message>
    <message>
        <source>内存地址</source>
        <translation>Memory address</translation>
    </message>
    <message>
        <source>内存大小</source>
        <translation>Memory size</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>写1</source>
        <translation>Write 1</translation>
    </message>
    <message>
        <source>写0</source>
        <translation>Write 0</translation>
    </message>
    <message>
        <source>释放</source>
        <translation>Release</translation>
    </message>
    <message>
        <source>临时文件路径</source>
        <translation>Temporary file path</translation>
    </message>
    <message>
        <source>文件大小</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>去空白页</source>
        <translation>Remove blank pages</translation>
    </message>
    <message>
        <source>当前扫描中包含空白页！</source>
        <translation>This scan contains blank pages!</translation>
    </message>
    <message>
        <source>Halftone</source>
        <translation>Halftone</translation>
    </message>
    <message>
        <source>JIS B4</source>
        <translation>JIS B4</translation>
    </message>
    <message>
        <source>JIS B6</source>
        <translation>JIS B6</translation>
    </message>
    <message>
        <source>Statement</source>
        <translation>Statement</translation>
    </message>
    <message>
        <source>Ledger</source>
        <translation>Ledger</translation>
    </message>
    <message>
        <source>输入的名称不合法,字符中不能包含下列字符：\/*?"&lt;&gt;|，请更改后重试！</source>
        <translation>The name is not valid: it must not contain any of \/*?"&lt;&gt;|. Please change it and try again.</translation>
    </message>
    <message>
        <source>文件名过长，请更改路径或减少文件名长度！</source>
        <translation>The file name is too long. Please choose a shorter folder or file name.</translation>
    </message>
    <message>
        <source>文档进纸器取纸失败</source>
        <translation>The document feeder could not pick up the paper</translation>
    </message>
    <message>
        <source>平板纸型不匹配</source>
        <translation>The paper does not match the flatbed size</translation>
    </message>
    <message>
        <source>XPS</source>
        <translation>XPS</translation>
    </message>
    <message>
        <source>可搜索PDF(OCR)</source>
        <translation>Searchable PDF (OCR)</translation>
    </message>
    <message>
        <source>TXT(OCR)</source>
        <translation>TXT (OCR)</translation>
    </message>
    <message>
        <source>将所有图片合并到一个可搜索PDF文件</source>
        <translation>Merge all images into one searchable PDF file</translation>
    </message>
    <message>
        <source>将所有图片合并到一个TXT文件</source>
        <translation>Merge all images into one TXT file</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>English</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英语和中文</source>
        <translation>English and Chinese</translation>
    </message>
    <message>
        <source>OCR识别语言:</source>
        <translation>OCR language:</translation>
    </message>
    <message>
        <source>保存失败！请重新扫描或者保存。</source>
        <translation>Saving failed! Please scan or save again.</translation>
    </message>
    <message>
        <source>OCR失败！请检查您的tesseract以及语言库是否安装成功。</source>
        <translation>OCR failed! Please check that tesseract and its language data are installed.</translation>
    </message>
    <message>
        <source>将所有图片合并到一个TIFF文件</source>
        <translation>Merge all images into one TIFF file</translation>
    </message>
    <message>
        <source>将所有图片合并到一个XPS文件</source>
        <translation>Merge all images into one XPS file</translation>
    </message>
    <message>
        <source>用于OCR的扫描</source>
        <translation>Scan for OCR</translation>
    </message>
    <message>
        <source>*保存为可搜索PDF(OCR)或者TXT(OCR)的时候，OCR和保存动作会在后台运行，
保存完成后会弹出提示，请耐心等待或者进行其他操作</source>
        <translation>*When saving as searchable PDF (OCR) or TXT (OCR), recognition and saving run in the background;
a message appears when saving is done. Please wait or go on with other work.</translation>
    </message>
    <message>
        <source>空白页，无需OCR保存！</source>
        <translation>Blank page: nothing to recognise!</translation>
    </message>
    <message>
        <source>正在删除，请稍候...</source>
        <translation>Deleting, please wait...</translation>
    </message>
    <message>
        <source>翻转背面</source>
        <translation>Turn back sides over</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Kest扫描应用软件</source>
        <translation>Kest Scanning Application</translation>
    </message>
    <message>
        <source>尚未选择扫描仪，请点击“浏览扫描仪...”</source>
        <translation>No scanner yet: choose “Browse scanners...”</translation>
    </message>
    <message>
        <source>网络上没有找到扫描仪。</source>
        <translation>No scanner was found on the network.</translation>
    </message>
    <message>
        <source>%1 * %2(原始)</source>
        <translation>%1 * %2 (original)</translation>
    </message>
    <message>
        <source>TIFF 压缩:</source>
        <translation>TIFF compression:</translation>
    </message>
    <message>
        <source>不压缩</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Deflate（无损）</source>
        <translation>Deflate (lossless)</translation>
    </message>
    <message>
        <source>LZW（无损）</source>
        <translation>LZW (lossless)</translation>
    </message>
    <message>
        <source>压缩时，黑白页面使用 CCITT G4 格式（无损）</source>
        <translation>When compressing, black-and-white pages use CCITT Group 4 (lossless)</translation>
    </message>
</context>
<context>
    <name>DuplexScanTipsDialog</name>
    <message>
        <source>奇数页扫描完成。</source>
        <translation>The odd pages have been scanned.</translation>
    </message>
    <message>
        <source>请把纸张放回文档进纸器，并在面板上按【开始】键，继续扫描偶数页。</source>
        <translation>Put the sheets back into the document feeder and press [Start] on the panel to scan the even pages.</translation>
    </message>
</context>
</TS>
